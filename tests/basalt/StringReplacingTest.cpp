// Removing and replacing every occurrence of a text.
#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;
using namespace basalt;

TEST(StringReplace, EveryOccurrenceLeftToRightWithoutOverlap) {
    struct Case {
        const char16_t* text;
        const char16_t* search;
        const char16_t* replacement;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"a.b.c", u".", u"::", u"a::b::c"},
        {u"aaa", u"aa", u"b", u"ba"},
        {u"abab", u"ab", u"", u""},
        {u"Hello", u"hello", u"x", u"Hello"},  // case-sensitive
        {u"abc", u"", u"x", u"abc"},           // the empty text occurs nowhere
        {u"", u"a", u"b", u""},
        {u"cat dog", u"cat", u"dog", u"dog dog"},
        {u"ab", u"b", u"bb", u"abb"},  // the replacement is not searched again
        {u"\U0001F600x\U0001F600", u"\U0001F600", u"y", u"yxy"},
    };
    for (const auto& c : cases) {
        const auto text = String::withUnits(c.text);
        EXPECT_EQ(replaced(text, String::withUnits(c.search), String::withUnits(c.replacement))->view(), c.expected)
            << utf8(text) << " / " << utf8(String::withUnits(c.search));
    }
}

TEST(StringRemove, DeletesEveryOccurrence) {
    EXPECT_EQ(removed(u"a-b--c"_s, u"-"_s)->view(), u"abc");
    EXPECT_EQ(removed(u"---"_s, u"--"_s)->view(), u"-");
    EXPECT_EQ(removed(u"abc"_s, u"x"_s)->view(), u"abc");
}

TEST(StringReplace, ResultIsANewUnchangeableText) {
    const auto text = u"abc"_s;
    EXPECT_EQ(replaced(text, u"x"_s, u"y"_s), text);  // nothing occurs: the receiver itself
    const auto changeable = MutableString::withString(u"abc");
    const auto same = replaced(changeable, u"x"_s, u"y"_s);
    const auto changed = replaced(changeable, u"b"_s, u"B"_s);
    changeable->appendString(u"d");
    EXPECT_EQ(same->view(), u"abc");
    EXPECT_EQ(same->className(), "NSString");
    EXPECT_EQ(changed->view(), u"aBc");
}

TEST(StringReplace, AbsentReceiverGivesAbsentAndAbsentArgumentsCountAsEmpty) {
    EXPECT_EQ(replaced(nullptr, u"a"_s, u"b"_s), nullptr);
    EXPECT_EQ(removed(nullptr, u"a"_s), nullptr);
    EXPECT_EQ(replaced(u"abc"_s, nullptr, u"x"_s)->view(), u"abc");
    EXPECT_EQ(replaced(u"abc"_s, u"b"_s, nullptr)->view(), u"ac");
    EXPECT_EQ(removed(u"abc"_s, nullptr)->view(), u"abc");
}
