// Trimming the ends of text and cutting it to a length.
#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;
using namespace basalt;

namespace {

Ref<CharacterSet> setOf(std::u16string_view characters) {
    return CharacterSet::characterSetWithCharactersInString(characters);
}

}  // namespace

TEST(StringTrimming, WhitespaceKeepsLineEndsAndTheOtherTrimTakesThem) {
    struct Case {
        const char16_t* text;
        const char16_t* ofWhitespace;
        const char16_t* ofWhitespaceAndNewlines;
    };
    const Case cases[] = {
        {u"  a b \t", u"a b", u"a b"},
        {u"a\n", u"a\n", u"a"},
        {u"\r\n a \u2028", u"\r\n a \u2028", u"a"},
        {u"\u00A0\u3000a\u2003", u"a", u"a"},
        {u" \t ", u"", u""},
        {u"", u"", u""},
        {u"\u200Ba\u200B", u"\u200Ba\u200B", u"\u200Ba\u200B"},  // a zero-width space is no white space
    };
    for (const auto& c : cases) {
        const auto text = String::withUnits(c.text);
        EXPECT_EQ(trimmedOfWhitespace(text)->view(), c.ofWhitespace) << utf8(text);
        EXPECT_EQ(trimmedOfWhitespaceAndNewlines(text)->view(), c.ofWhitespaceAndNewlines) << utf8(text);
    }
}

TEST(StringTrimming, LeadingAndTrailingCharactersOfASet) {
    struct Case {
        const char16_t* text;
        const char16_t* set;
        const char16_t* leading;
        const char16_t* trailing;
    };
    const Case cases[] = {
        {u"xxaxx", u"x", u"axx", u"xxa"}, {u"xyx", u"xy", u"", u""},
        {u"abc", u"x", u"abc", u"abc"},   {u"", u"x", u"", u""},
        {u"abc", u"", u"abc", u"abc"},    {u"\U0001F600a\U0001F600", u"\U0001F600", u"a\U0001F600", u"\U0001F600a"},
    };
    for (const auto& c : cases) {
        const auto text = String::withUnits(c.text);
        const auto set = setOf(c.set);
        EXPECT_EQ(stringByTrimmingLeadingCharactersInSet(text, set)->view(), c.leading) << utf8(text);
        EXPECT_EQ(stringByTrimmingTrailingCharactersInSet(text, set)->view(), c.trailing) << utf8(text);
    }
}

TEST(StringTrimming, ACharacterOfTwoUnitsStaysWhole) {
    // The set holds the pair's lead unit as a code point of its own; the
    // pair is a different code point and must not be cut in half.
    const auto text = u"a\U0001F600"_s;
    const std::u16string_view lead = u"\xD83D";
    const std::u16string_view trail = u"\xDE00";
    EXPECT_EQ(stringByTrimmingTrailingCharactersInSet(text, setOf(trail))->view(), u"a\U0001F600");
    EXPECT_EQ(stringByTrimmingLeadingCharactersInSet(u"\U0001F600a"_s, setOf(lead))->view(), u"\U0001F600a");
    // A lone surrogate is a character of its own and trims like one.
    EXPECT_EQ(stringByTrimmingTrailingCharactersInSet(String::withUnits(u"a\xD83D"), setOf(lead))->view(), u"a");
}

TEST(StringTrimming, UntouchedTextIsTheUnchangeableReceiver) {
    const auto text = u"abc"_s;
    EXPECT_EQ(trimmedOfWhitespace(text), text);
    EXPECT_EQ(stringByTrimmingLeadingCharactersInSet(text, nullptr), text);  // an absent set holds nothing
    EXPECT_EQ(clamp(text, 3), text);
    const auto changeable = MutableString::withString(u" abc");
    const auto trimmed = trimmedOfWhitespace(changeable);
    changeable->appendString(u" changed");
    EXPECT_EQ(trimmed->view(), u"abc");
    EXPECT_EQ(clamp(changeable, 100)->className(), "NSString");
}

TEST(StringClamp, KeepsAtMostNUnits) {
    const auto text = u"abcdef"_s;
    EXPECT_EQ(clamp(text, 3)->view(), u"abc");
    EXPECT_EQ(clamp(text, 6)->view(), u"abcdef");
    EXPECT_EQ(clamp(text, UINT64_MAX)->view(), u"abcdef");
    EXPECT_EQ(clamp(text, 0)->view(), u"");
    // Lengths count units: a character outside the BMP takes two.
    EXPECT_EQ(clamp(u"a\U0001F600b"_s, 3)->view(), u"a\U0001F600");
    EXPECT_EQ(clamp(u"a\U0001F600b"_s, 2)->view(), std::u16string_view(u"a\xD83D"));
}

TEST(StringTrimming, AbsentReceiverGivesAbsent) {
    const auto x = setOf(u"x");
    EXPECT_EQ(trimmedOfWhitespace(nullptr), nullptr);
    EXPECT_EQ(trimmedOfWhitespaceAndNewlines(nullptr), nullptr);
    EXPECT_EQ(stringByTrimmingLeadingCharactersInSet(nullptr, x), nullptr);
    EXPECT_EQ(stringByTrimmingTrailingCharactersInSet(nullptr, x), nullptr);
    EXPECT_EQ(clamp(nullptr, 1), nullptr);
}
