// The object model: identity, value equality, descriptions and collections.
#include <string>
#include <type_traits>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/Predicate.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/URLRequest.hpp"
#include "platform/foundation/Value.hpp"

using namespace ns;

TEST(ObjectModel, DescriptionsAreThePlatformsTexts) {
    struct Case {
        Ref<Object> object;
        const char* description;
    };
    const Case cases[] = {
        {Number::numberWithInteger(1), "1"},
        {Number::numberWithInteger(-3), "-3"},
        {Number::numberWithDouble(2.5), "2.5"},
        {Number::numberWithDouble(1.0), "1"},
        {Number::numberWithBool(true), "1"},
        {Number::numberWithBool(false), "0"},
        {Number::numberWithUnsignedInteger(UINT64_MAX), "18446744073709551615"},
        {Date::withTimeIntervalSince1970(1714571110), "2024-05-01 13:45:10 +0000"},
        {Data::withString("\x01\x02\x03\x04\x05"), "<01020304 05>"},
        {Null::null(), "<null>"},
        {Array::withObjects({u"a"_s, u"b c"_s}), "(\n    a,\n    \"b c\"\n)"},
        {Array::array(), "(\n)"},
        {Dictionary::withEntries({{u"b"_s, Number::numberWithInteger(2)}, {u"a"_s, Array::withObjects({u"x"_s})}}),
         "{\n    a =     (\n        x\n    );\n    b = 2;\n}"},
        {Value::valueWithRect(makeRect(0, 0, 10, 20.5)), "NSRect: {{0, 0}, {10, 20.5}}"},
        {URL::fileURLWithPath(u"/Applications/My App.app"_s, false), "file:///Applications/My%20App.app"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8(c.object->description()), c.description) << c.description;
}

// Only a class can make its own key, so only its factories construct it;
// the constructors that take no key are not public either.
template <class... Classes>
constexpr bool kNoKeyCanBeMadeOutside = (!std::is_default_constructible_v<Passkey<Classes>> && ...);
static_assert(kNoKeyCanBeMadeOutside<String, MutableString, Number, Data, MutableData, Array, MutableArray, Dictionary,
                                     MutableDictionary, Set, MutableSet, Date, URL, Error, Value, Null, Predicate,
                                     CharacterSet, URLRequest, MutableURLRequest>);
static_assert(!std::is_constructible_v<String, std::u16string> && !std::is_constructible_v<Data, Data::Bytes> &&
              !std::is_constructible_v<Array, Array::Storage> &&
              !std::is_constructible_v<Dictionary, Dictionary::Storage> &&
              !std::is_constructible_v<Set, Set::Storage> && !std::is_constructible_v<URLRequest, Ref<URL>> &&
              !std::is_default_constructible_v<Null>);

TEST(ObjectModel, NumbersCompareByValueAcrossKinds) {
    EXPECT_TRUE(isEqual(Number::numberWithInteger(1), Number::numberWithDouble(1.0)));
    EXPECT_TRUE(isEqual(Number::numberWithBool(true), Number::numberWithInteger(1)));
    EXPECT_FALSE(isEqual(Number::numberWithInteger(-1), Number::numberWithUnsignedInteger(UINT64_MAX)));
    EXPECT_EQ(Number::numberWithInteger(1)->hash(), Number::numberWithDouble(1.0)->hash());
    EXPECT_EQ(Number::numberWithInteger(-5)->compare(*Number::numberWithUnsignedInteger(3)),
              ComparisonResult::Ascending);
}

TEST(ObjectModel, AbsentAndIdentity) {
    EXPECT_TRUE(isEqual(Ref<Object>(), Ref<Object>()));
    EXPECT_FALSE(isEqual(u"a"_s, Ref<Object>()));
    auto one = u"same"_s, two = u"same"_s;
    EXPECT_NE(one.get(), two.get());
    EXPECT_TRUE(isEqual(one, two));
}

TEST(ObjectModel, CollectionsRefuseAbsentMembersWithThePlatformException) {
    auto list = MutableArray::array();
    try {
        list->addObject(nullptr);
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(utf8(e.name()), "NSInvalidArgumentException");
        EXPECT_GT(e.callStackSymbols()->count(), 0u);
    }
    EXPECT_THROW(list->objectAtIndex(0), Exception);
    EXPECT_THROW(MutableDictionary::dictionary()->setObject(nullptr, u"k"), Exception);
}

TEST(ObjectModel, DictionaryLooksUpTextKeysByValue) {
    auto map = MutableDictionary::dictionary();
    auto key = MutableString::withString(u"key");
    map->setObject(Number::numberWithInteger(7), key);
    key->appendString(u"-changed");  // the map copied the key
    EXPECT_EQ(cast<Number>(map->objectForKey(u"key"))->integerValue(), 7);
    EXPECT_EQ(map->objectForKey(u"key-changed"), nullptr);
    EXPECT_TRUE(isEqual(map->copy(), Dictionary::withEntries({{u"key"_s, Number::numberWithInteger(7)}})));
}

TEST(ObjectModel, StringsAreUTF16CodeUnits) {
    auto text = String::withUTF8("a\xF0\x9F\x98\x80");  // a, U+1F600
    ASSERT_TRUE(text);
    EXPECT_EQ(text->length(), 3u);
    EXPECT_EQ(text->UTF8String(), "a\xF0\x9F\x98\x80");
    const char* illFormed[] = {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"};
    for (const char* bytes : illFormed) EXPECT_EQ(String::withUTF8(bytes), nullptr) << bytes;
    EXPECT_EQ(String::withUTF8("")->length(), 0u);
}

TEST(ObjectModel, PathOperations) {
    struct Case {
        const char16_t* path;
        const char16_t* last;
        const char16_t* parent;
        const char16_t* extension;
    };
    const Case cases[] = {
        {u"/Applications/Calculator.app", u"Calculator.app", u"/Applications", u"app"},
        {u"/Applications/", u"Applications", u"/", u""},
        {u"/", u"/", u"/", u""},
        {u"name", u"name", u"", u""},
        {u".hidden", u".hidden", u"", u""},
        {u"a.tar.gz", u"a.tar.gz", u"", u"gz"},
    };
    for (const auto& c : cases) {
        const auto path = String::withUnits(c.path);
        EXPECT_EQ(path->lastPathComponent()->view(), c.last) << utf8(path);
        EXPECT_EQ(path->stringByDeletingLastPathComponent()->view(), c.parent) << utf8(path);
        EXPECT_EQ(path->pathExtension()->view(), c.extension) << utf8(path);
    }
    EXPECT_EQ(u"/a/"_s->stringByAppendingPathComponent(u"b")->view(), u"/a/b");
    EXPECT_EQ(u""_s->stringByAppendingPathComponent(u"b")->view(), u"b");
    EXPECT_EQ(u"/a//b/./c/../d/"_s->stringByStandardizingPath()->view(), u"/a/b/d");
}

TEST(ObjectModel, FileURLs) {
    const auto url = URL::fileURLWithPath(u"/Applications/Grüße Ω.app"_s, false);
    EXPECT_EQ(utf8(url->path()), "/Applications/Grüße Ω.app");
    EXPECT_EQ(utf8(url->lastPathComponent()), "Grüße Ω.app");
    EXPECT_EQ(utf8(url->URLByDeletingLastPathComponent()->path()), "/Applications");
    EXPECT_EQ(utf8(url->URLByDeletingLastPathComponent()->absoluteString()), "file:///Applications/");
    EXPECT_EQ(utf8(URL::fileURLWithPath(u"/"_s)->path()), "/");
    const auto web = URL::URLWithString(u"https://user:pw@example.com:8443/a%20b/c?x=1#top"_s);
    ASSERT_TRUE(web);
    EXPECT_EQ(utf8(web->host()), "example.com");
    EXPECT_EQ(utf8(web->user()), "user");
    EXPECT_EQ(web->port(), 8443);
    EXPECT_EQ(utf8(web->path()), "/a b/c");
    EXPECT_EQ(utf8(web->query()), "x=1");
    EXPECT_EQ(URL::URLWithString(u"http://exa mple.com"_s), nullptr);
    EXPECT_EQ(utf8(URL::URLWithString(u"http://[::1]:8080/x"_s)->host()), "::1");
    for (const auto* text : {u"http://[::1", u"http://::1]/", u"http://[a]b]/"})
        EXPECT_EQ(URL::URLWithString(String::withUnits(text)), nullptr) << utf8(String::withUnits(text));
}

TEST(ObjectModel, KeyValueCodingMapsOverCollections) {
    const auto a = Dictionary::withEntries({{u"name"_s, u"a"_s}});
    const auto b = Dictionary::withEntries({{u"size"_s, Number::numberWithInteger(1)}});
    EXPECT_TRUE(
        isEqual(Array::withObjects({a, b})->valueForKey(*u"name"_s), Array::withObjects({u"a"_s, Null::null()})));
    EXPECT_TRUE(isEqual(Set::withObjects({a, b})->valueForKey(*u"name"_s), Set::withObjects({u"a"_s, Null::null()})));
    EXPECT_EQ(cast<Number>(u"four"_s->valueForKey(*u"length"_s))->integerValue(), 4);
    EXPECT_THROW(Number::numberWithInteger(1)->valueForKey(*u"name"_s), Exception);
}
