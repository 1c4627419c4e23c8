// Substring tests and counts of the string extensions, on UTF-16 units.
#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;
using namespace basalt;

namespace {

Ref<Array> list(std::initializer_list<Ref<Object>> members) { return Array::withObjects(members); }

}  // namespace

TEST(StringContains, LiteralAndCaseSensitive) {
    struct Case {
        const char16_t* text;
        const char16_t* other;
        bool expected;
    };
    const Case cases[] = {
        {u"Hello", u"ell", true},
        {u"Hello", u"hello", false},
        {u"Hello", u"Hello!", false},
        {u"Hello", u"", false},
        {u"", u"", false},
        {u"", u"a", false},
        {u"e\u0301", u"é", false},  // no canonical equivalence: the units differ
        {u"a\U0001F600b", u"\U0001F600", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(contains(String::withUnits(c.text), String::withUnits(c.other)), c.expected)
            << utf8(String::withUnits(c.text)) << " / " << utf8(String::withUnits(c.other));
}

TEST(StringContains, InsensitiveOnlyWhenAsked) {
    EXPECT_TRUE(contains(u"Hello"_s, u"hello"_s, true));
    EXPECT_FALSE(contains(u"Hello"_s, u"hello"_s, false));
    EXPECT_TRUE(contains(u"ΟΔΥΣΣΕΥΣ"_s, u"δυσσ"_s, true));
    EXPECT_TRUE(contains(u"STRASSE"_s, u"straße"_s, true));
    EXPECT_FALSE(contains(u"Hello"_s, u""_s, true));
    EXPECT_FALSE(contains(u"Hello"_s, u"world"_s, true));
}

TEST(StringContains, AnyAllAndEqualsAnyOfAList) {
    const auto text = u"the quick fox"_s;
    EXPECT_TRUE(containsAny(text, list({u"dog"_s, u"fox"_s})));
    EXPECT_FALSE(containsAny(text, list({u"dog"_s, u""_s})));
    EXPECT_FALSE(containsAny(text, Array::array()));
    EXPECT_TRUE(containsAll(text, list({u"quick"_s, u"the"_s})));
    EXPECT_FALSE(containsAll(text, list({u"quick"_s, u"dog"_s})));
    EXPECT_FALSE(containsAll(text, list({u"quick"_s, u""_s})));  // the empty text occurs nowhere
    EXPECT_TRUE(containsAll(text, Array::array()));
    EXPECT_TRUE(equalsAny(text, list({u"the"_s, MutableString::withString(u"the quick fox")})));
    EXPECT_FALSE(equalsAny(text, list({u"the quick fox "_s, u"THE QUICK FOX"_s})));
    EXPECT_FALSE(equalsAny(text, Array::array()));
    EXPECT_TRUE(equalsAny(u""_s, list({u""_s})));
}

TEST(StringContains, MembersThatAreNotTextsNeitherOccurNorEqual) {
    const auto one = u"1"_s;
    const auto number = list({Number::numberWithInteger(1)});
    EXPECT_FALSE(containsAny(one, number));
    EXPECT_FALSE(containsAll(one, number));
    EXPECT_FALSE(equalsAny(one, number));
}

TEST(StringCount, NonOverlappingOccurrencesLeftToRight) {
    struct Case {
        const char16_t* text;
        const char16_t* other;
        std::uint64_t expected;
    };
    const Case cases[] = {
        {u"a,b,,c", u",", 3}, {u"abc", u"x", 0}, {u"aaa", u"aa", 1},
        {u"aaaa", u"aa", 2},  {u"abc", u"", 0},  {u"", u"a", 0},
        {u"", u"", 0},        {u",", u",", 1},   {u"\U0001F600\U0001F600", u"\U0001F600", 2},
    };
    for (const auto& c : cases) {
        const auto text = String::withUnits(c.text), other = String::withUnits(c.other);
        EXPECT_EQ(countOccurencesOfString(text, other), c.expected) << utf8(text) << " / " << utf8(other);
        if (!other->isEmpty()) {
            EXPECT_EQ(countOccurencesOfString(text, other) + 1, split(text, other)->count());
        }
    }
}

TEST(StringMeasures, CountUTF16Units) {
    const auto face = u"a\U0001F600"_s;  // U+1F600 takes two units
    EXPECT_EQ(fullRange(face), makeRange(0, 3));
    EXPECT_EQ(firstCharacter(face), u'a');
    EXPECT_EQ(lastCharacter(face), char16_t{0xDE00});  // the trailing surrogate
    EXPECT_EQ(fullRange(u""_s), makeRange(0, 0));
    EXPECT_EQ(firstCharacter(u""_s), u'\0');
    EXPECT_EQ(lastCharacter(u""_s), u'\0');
}

TEST(StringTestsAndCounts, AbsentReceiverAnswersFalseOrZero) {
    const Ref<String> none;
    const auto texts = list({u"a"_s});
    EXPECT_FALSE(contains(none, u"a"_s));
    EXPECT_FALSE(contains(none, u"a"_s, true));
    EXPECT_FALSE(containsAny(none, texts));
    EXPECT_FALSE(containsAll(none, Array::array()));
    EXPECT_FALSE(equalsAny(none, texts));
    EXPECT_EQ(countOccurencesOfString(none, u"a"_s), 0u);
    EXPECT_EQ(firstCharacter(none), u'\0');
    EXPECT_EQ(fullRange(none), makeRange(0, 0));
}

TEST(StringTestsAndCounts, AbsentArgumentsCountAsEmpty) {
    const auto text = u"abc"_s;
    EXPECT_FALSE(contains(text, nullptr));
    EXPECT_FALSE(contains(text, nullptr, true));
    EXPECT_FALSE(containsAny(text, nullptr));
    EXPECT_TRUE(containsAll(text, nullptr));
    EXPECT_FALSE(equalsAny(text, nullptr));
    EXPECT_EQ(countOccurencesOfString(text, nullptr), 0u);
}
