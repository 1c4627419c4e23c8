// Key paths read through dictionaries, lists and strings, and the
// collection operators.
#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/KeyValueCoding.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

using namespace ns;

namespace {

Ref<Number> integer(std::int64_t value) { return Number::numberWithInteger(value); }

Ref<Dictionary> child(const char16_t* name, Ref<Object> age) {
    auto entries = MutableDictionary::dictionary();
    entries->setObject(String::withUnits(name), u"name");
    if (age) entries->setObject(std::move(age), u"age");
    return entries;
}

// A family: an owner with a name, and children of whom one has no age.
Ref<Dictionary> family() {
    return Dictionary::withEntries({
        {u"owner"_s, Dictionary::withEntries({{u"name"_s, u"Ann"_s}})},
        {u"children"_s,
         Array::withObjects({child(u"Bo", integer(7)), child(u"Cy", integer(12)), child(u"Di", nullptr)})},
        {u"title"_s, u"Smiths"_s},
    });
}

std::u16string textOf(const Ref<Object>& value) { return value ? value->description()->units() : u"(absent)"; }

}  // namespace

TEST(KeyValueCoding, PathsReadStepByStep) {
    const auto object = family();
    struct Case {
        const char16_t* path;
        const char16_t* value;  // the value's description
    };
    const Case cases[] = {
        {u"title", u"Smiths"},
        {u"owner.name", u"Ann"},
        {u"title.length", u"6"},
        {u"owner.name.length", u"3"},
        {u"missing", u"(absent)"},
        {u"missing.name", u"(absent)"},  // an absent step ends the walk
        {u"owner.missing", u"(absent)"},
        {u"children.name", u"(\n    Bo,\n    Cy,\n    Di\n)"},  // lists map the key over their members
        {u"children.age", u"(\n    7,\n    12,\n    \"<null>\"\n)"},
        {u"children.name.length", u"(\n    2,\n    2,\n    2\n)"},
        {u"title.self", u"Smiths"},
        {u"title.description", u"Smiths"},  // every object has a description
        {u"children.age.description", u"(\n    7,\n    12,\n    \"<null>\"\n)"},
        {u"owner.description", u"(absent)"},  // except that a dictionary looks it up
        {u"owner.self", u"(absent)"},         // in a dictionary, "self" is an entry
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(valueForKeyPath(object, c.path)), c.value) << utf8(String::withUnits(c.path));
}

TEST(KeyValueCoding, EveryObjectAnswersItsDescription) {
    const Ref<Object> objects[] = {integer(-3),
                                   Number::numberWithDouble(0.5),
                                   Data::withString("\x01"),
                                   Date::withTimeIntervalSince1970(0),
                                   URL::URLWithString(u"https://example.com"_s),
                                   Null::null()};
    for (const auto& object : objects)
        EXPECT_EQ(textOf(object->valueForKey(*u"description"_s)), object->description()->view())
            << utf8(object->description());
}

TEST(KeyValueCoding, AbsentObjectAndSelfPath) {
    EXPECT_EQ(valueForKeyPath(nullptr, u"a.b"), nullptr);
    const auto object = family();
    EXPECT_EQ(valueForKeyPath(object, KeyPath()), object);
}

TEST(KeyValueCoding, UndefinedKeysRaiseThePlatformException) {
    const auto object = family();
    for (const char16_t* path : {u"title.size", u"owner.name.first", u"children.name.first"}) {
        try {
            valueForKeyPath(object, path);
            ADD_FAILURE() << "no exception for " << utf8(String::withUnits(path));
        } catch (const Exception& error) {
            EXPECT_EQ(error.name()->view(), NSUndefinedKeyException);
            EXPECT_NE(utf8(error.reason()).find("not key value coding-compliant for the key"), std::string::npos);
        }
    }
    EXPECT_THROW(valueForKeyPath(integer(1), u"value"), Exception);
}

TEST(KeyValueCoding, KeyPathsSplitOnEveryDot) {
    struct Case {
        const char16_t* path;
        std::vector<std::u16string> keys;
    };
    const Case cases[] = {
        {u"a", {u"a"}},       {u"owner.name", {u"owner", u"name"}}, {u"a..b", {u"a", u"", u"b"}}, {u"", {u""}},
        {u"a.", {u"a", u""}},
    };
    for (const auto& c : cases) {
        const KeyPath path(c.path);
        std::vector<std::u16string> keys;
        for (const auto& key : path.keys()) keys.push_back(key->units());
        EXPECT_EQ(keys, c.keys) << utf8(String::withUnits(c.path));
        EXPECT_EQ(path.text(), c.path);
    }
    EXPECT_TRUE(KeyPath().isSelf());
    EXPECT_EQ(KeyPath(u"a").appending(KeyPath(u"b.c")).text(), u"a.b.c");
}

TEST(KeyValueCoding, CollectionOperators) {
    const auto object = family();
    const auto prices = Array::withObjects({integer(3), Number::numberWithDouble(1.5), u"2"_s, Null::null()});
    const auto tags = Set::withObjects({u"b"_s, u"a"_s, u"c"_s});
    struct Case {
        Ref<Object> object;
        const char16_t* path;
        const char16_t* value;
    };
    const Case cases[] = {
        {object, u"children.@count", u"3"},
        {object, u"children.@sum.age", u"19"},  // the child without an age counts as 0
        {object, u"children.@avg.age", u"6.333333333333333"},
        {object, u"children.@min.age", u"7"},
        {object, u"children.@max.age", u"12"},
        {object, u"children.@max.name", u"Di"},
        {object, u"children.@count.anything", u"3"},
        {prices, u"@sum.self", u"6.5"},  // texts count by their numeric value
        {prices, u"@count", u"4"},
        {tags, u"@count", u"3"},
        {tags, u"@min.self", u"a"},
        {Array::array(), u"@sum.price", u"0"},
        {Array::array(), u"@avg.price", u"0"},
        {Array::array(), u"@max.price", u"(absent)"},
        {Dictionary::withEntries({{u"@count"_s, u"entry"_s}}), u"@count", u"entry"},  // not a collection: a plain key
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(valueForKeyPath(c.object, c.path)), c.value) << utf8(String::withUnits(c.path));

    const auto sum = cast<Number>(valueForKeyPath(object, u"children.@sum.age"));
    ASSERT_TRUE(sum);
    EXPECT_TRUE(sum->isIntegral());  // integers add up exactly
    const auto big = Array::withObjects({integer(INT64_MAX), integer(1)});
    EXPECT_DOUBLE_EQ(cast<Number>(valueForKeyPath(big, u"@sum.self"))->doubleValue(), 9223372036854775808.0);
}

TEST(KeyValueCoding, CollectionOperatorMisuseRaises) {
    const auto object = family();
    for (const char16_t* path : {u"children.@median.age", u"children.@sum.name.missing", u"title.@count"}) {
        SCOPED_TRACE(utf8(String::withUnits(path)));
        EXPECT_THROW(valueForKeyPath(object, path), Exception);
    }
    try {
        valueForKeyPath(Array::withObjects({family()}), u"@sum.owner");
        ADD_FAILURE() << "no exception";
    } catch (const Exception& error) {
        EXPECT_EQ(error.name()->view(), NSInvalidArgumentException);
        EXPECT_EQ(utf8(error.reason()), "[<NSArray> valueForKeyPath:]: a member is not a number for @sum");
    }
}
