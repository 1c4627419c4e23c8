// JSON to and from our values: the mapping both ways, the writer's spelling
// of slashes and numbers, the options, and malformed or hostile input, which
// gives absent and an error, never a crash.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/JSONSerialization.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;

namespace {

Ref<Object> read(std::string_view text, unsigned options = 0, Ref<Error>* error = nullptr) {
    return JSONSerialization::JSONObjectWithData(Data::withString(text), options, error);
}

// The JSON text written for value, or "<absent>".
std::string write(const Ref<Object>& value, unsigned options = 0, Ref<Error>* error = nullptr) {
    const auto data = JSONSerialization::dataWithJSONObject(value, options, error);
    return data ? std::string(data->view()) : "<absent>";
}

Ref<Array> list(std::initializer_list<Ref<Object>> members) { return Array::withObjects(members); }

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JSONReading, EachKindOfValueMapsToItsClass) {
    const auto value = cast<Dictionary>(
        read(R"({"list":[1,-2,2.5,true,false,null,"a\/b"],"big":18446744073709551615,"text":"gr\u00fc\u00dfe"})"));
    ASSERT_TRUE(value);
    const auto members = value->objectForKeyAs<Array>(u"list");
    ASSERT_TRUE(members);
    ASSERT_EQ(members->count(), 7u);
    const auto number = [&](std::size_t i) { return members->objectAtIndexAs<Number>(i); };
    EXPECT_EQ(number(0)->kind(), Number::Kind::Signed);
    EXPECT_EQ(number(1)->integerValue(), -2);
    EXPECT_EQ(number(2)->kind(), Number::Kind::Double);
    EXPECT_EQ(number(2)->doubleValue(), 2.5);
    EXPECT_TRUE(number(3)->isBoolean() && number(3)->boolValue());
    EXPECT_TRUE(number(4)->isBoolean() && !number(4)->boolValue());
    EXPECT_EQ(members->objectAtIndex(5), Null::null());
    EXPECT_EQ(members->objectAtIndexAs<String>(6)->view(), u"a/b");
    EXPECT_EQ(value->objectForKeyAs<Number>(u"big")->kind(), Number::Kind::Unsigned);
    EXPECT_EQ(value->objectForKeyAs<Number>(u"big")->unsignedIntegerValue(), UINT64_MAX);
    EXPECT_EQ(value->objectForKeyAs<String>(u"text")->view(), u"grüße");
}

TEST(JSONReading, ContainersAndTextsAreChangeableOnlyWhenAskedFor) {
    const std::string text = R"({"a":["x"]})";
    const auto fixed = cast<Dictionary>(read(text));
    EXPECT_EQ(fixed->className(), "NSDictionary");
    EXPECT_EQ(fixed->objectForKey(u"a")->className(), "NSArray");
    EXPECT_EQ(fixed->objectForKeyAs<Array>(u"a")->objectAtIndex(0)->className(), "NSString");

    const auto containers = cast<Dictionary>(read(text, NSJSONReadingMutableContainers));
    EXPECT_EQ(containers->className(), "NSMutableDictionary");
    EXPECT_EQ(containers->objectForKey(u"a")->className(), "NSMutableArray");

    const auto leaves = cast<Dictionary>(read(text, NSJSONReadingMutableLeaves));
    EXPECT_EQ(leaves->objectForKeyAs<Array>(u"a")->objectAtIndex(0)->className(), "NSMutableString");
}

TEST(JSONReading, SmallDetailsOfTheInput) {
    // A byte-order mark is skipped; a repeated key keeps its last value.
    const auto value = cast<Dictionary>(read("\xEF\xBB\xBF{\"k\":1,\"k\":2}"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->count(), 1u);
    EXPECT_EQ(value->objectForKeyAs<Number>(u"k")->integerValue(), 2);
    // A bare value at the top needs the fragments option.
    EXPECT_FALSE(read("42"));
    EXPECT_EQ(cast<Number>(read("42", NSJSONReadingFragmentsAllowed))->integerValue(), 42);
    EXPECT_EQ(cast<String>(read("\"x\"", NSJSONReadingFragmentsAllowed))->view(), u"x");
}

TEST(JSONReading, MalformedInputGivesAbsentAndAnError) {
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"white space only", "  \n"},
        {"cut short", "[1, 2"},
        {"trailing garbage", "[1] x"},
        {"bare number", "42"},
        {"unquoted key", "{a:1}"},
        {"lone surrogate escape", R"(["\ud800"])"},
        {"ill-formed UTF-8", "[\"\xC3\x28\"]"},
        {"nested deeper than the limit", nested(kMaximumJSONDepth + 1)},
        {"a hundred thousand open brackets", std::string(100000, '[')},
    };
    for (const auto& c : cases) {
        Ref<Error> error;
        EXPECT_FALSE(read(c.text, 0, &error)) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->domain()->view(), NSCocoaErrorDomain) << c.name;
        EXPECT_EQ(error->code(), NSPropertyListReadCorruptError) << c.name;
    }
    EXPECT_TRUE(read(nested(kMaximumJSONDepth)));
    EXPECT_THROW(JSONSerialization::JSONObjectWithData(nullptr, 0, nullptr), Exception);
}

TEST(JSONReading, HugeBadTokensAreRefusedWithAShortError) {
    constexpr std::size_t kHuge = 16 << 20;
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"digits", "[" + std::string(kHuge, '7') + "]"},
        {"digits at the top", std::string(kHuge, '7')},
        {"a long number", "[1." + std::string(kMaximumJSONNumberLength, '0') + "]"},
        {"a bad byte at the end of a long text", "[\"" + std::string(kHuge, 'a') + "\xFF\"]"},
        {"a lone surrogate at the end of a long text", "[\"" + std::string(kHuge, 'a') + "\\udc00\"]"},
        {"a high surrogate and no low one", "[\"" + std::string(kHuge, 'a') + "\\ud800\\u0041\"]"},
        {"a control character in a long text", "[\"" + std::string(kHuge, 'a') + "\n\"]"},
        {"a bad escape in a long text", "[\"" + std::string(kHuge, 'a') + "\\x\"]"},
        {"a long text without its end", "[\"" + std::string(kHuge, 'a')},
    };
    for (const auto& c : cases) {
        Ref<Error> error;
        EXPECT_FALSE(read(c.text, NSJSONReadingFragmentsAllowed, &error)) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_LT(error->description()->length(), 400u) << c.name;
    }
    // Long well-formed tokens read as they are.
    const auto text = cast<Array>(read("[\"" + std::string(kHuge, 'a') + "\\ud83d\\ude00\u00e9\"]"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->objectAtIndexAs<String>(0)->length(), kHuge + 3);
    const auto longNumber = cast<Array>(read("[1." + std::string(kMaximumJSONNumberLength - 2, '5') + "]"));
    ASSERT_TRUE(longNumber);
    EXPECT_NEAR(longNumber->objectAtIndexAs<Number>(0)->doubleValue(), 1.5556, 1e-4);
}

TEST(JSONWriting, CompactWithSortedKeysAndEscapedSlashes) {
    const auto value = Dictionary::withEntries({
        {u"path"_s, u"/usr/bin"_s},
        {u"flags"_s, list({Number::numberWithBool(true), Number::numberWithBool(false), Null::null()})},
        {u"empty"_s, Dictionary::dictionary()},
        {u"text"_s, u"\"quoted\"\n\tgrüße"_s},
    });
    EXPECT_EQ(write(value),
              R"({"empty":{},"flags":[true,false,null],"path":"\/usr\/bin","text":"\"quoted\"\n\tgrüße"})");
    EXPECT_EQ(write(list({u"a/b"_s}), NSJSONWritingWithoutEscapingSlashes), R"(["a/b"])");
}

TEST(JSONWriting, NumbersAreSpelledAsThePlatformSpellsThem) {
    const struct {
        Ref<Number> number;
        const char* text;
    } cases[] = {
        {Number::numberWithInteger(-7), "-7"},
        {Number::numberWithUnsignedInteger(UINT64_MAX), "18446744073709551615"},
        {Number::numberWithDouble(3.0), "3"},
        {Number::numberWithDouble(-0.0), "0"},
        {Number::numberWithDouble(1e18), "1000000000000000000"},
        {Number::numberWithDouble(0.1), "0.1"},
        {Number::numberWithDouble(2.5), "2.5"},
        {Number::numberWithDouble(1e300), "1e+300"},
    };
    for (const auto& c : cases) EXPECT_EQ(write(list({c.number})), "[" + std::string(c.text) + "]") << c.text;
}

TEST(JSONWriting, WhatJSONCannotHoldRaises) {
    const Ref<Object> cases[] = {
        list({Date::date()}),
        Dictionary::withEntries({{Number::numberWithInteger(1), u"x"_s}}),
        list({Number::numberWithDouble(std::nan(""))}),
        list({Number::numberWithDouble(std::numeric_limits<double>::infinity())}),
        u"top-level text"_s,
    };
    for (const auto& value : cases) {
        EXPECT_THROW(write(value), Exception) << utf8(value->description());
        EXPECT_FALSE(JSONSerialization::isValidJSONObject(value)) << utf8(value->description());
    }
    EXPECT_EQ(write(u"top-level text"_s, NSJSONWritingFragmentsAllowed), R"("top-level text")");
    EXPECT_TRUE(JSONSerialization::isValidJSONObject(list({u"x"_s})));
}

TEST(JSONWriting, TextsWithoutUTF8AndRunawayNestingGiveAnError) {
    Ref<Error> error;
    EXPECT_EQ(write(list({String::withUnits(std::u16string(1, u'\xDC80'))}), 0, &error), "<absent>");
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSPropertyListWriteInvalidError);

    Ref<Object> deep = Array::array();
    for (std::size_t i = 0; i < kMaximumJSONDepth; ++i) deep = list({deep});
    error = nullptr;
    EXPECT_EQ(write(deep, 0, &error), "<absent>");
    EXPECT_TRUE(error);
    EXPECT_EQ(write(cast<Array>(deep)->objectAtIndex(0)), nested(kMaximumJSONDepth));
}

TEST(JSON, WhatIsWrittenReadsBackEqual) {
    const auto value = Dictionary::withEntries({
        {u"numbers"_s, list({Number::numberWithInteger(INT64_MIN), Number::numberWithDouble(1.0 / 3)})},
        {u"nested"_s, list({list({}), Dictionary::withEntries({{u"k"_s, u"v/w"_s}})})},
    });
    const auto data = JSONSerialization::dataWithJSONObject(value, 0, nullptr);
    EXPECT_TRUE(isEqual(JSONSerialization::JSONObjectWithData(data, 0, nullptr), value));
}

}  // namespace
