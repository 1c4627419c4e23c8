// Character sets: the platform's standard sets by their Unicode definitions,
// sets made from characters, inversion and the listing of members.
#include <gtest/gtest.h>

#include "platform/foundation/CharacterSet.hpp"

using namespace ns;

namespace {

struct Membership {
    char32_t codePoint;
    bool whitespace;
    bool whitespaceAndNewline;
    bool newline;
};

}  // namespace

TEST(CharacterSet, StandardSetsFollowTheirUnicodeDefinitions) {
    const Membership cases[] = {
        {U' ', true, true, false},     {U'\t', true, true, false},     {U'\n', false, true, true},
        {U'\v', false, true, true},    {U'\f', false, true, true},     {U'\r', false, true, true},
        {0x85, false, true, true},     {0xA0, true, true, false},      {0x1680, true, true, false},
        {0x2003, true, true, false},   {0x202F, true, true, false},    {0x3000, true, true, false},
        {0x2028, false, true, true},   {0x2029, false, true, true},    {0x200B, false, false, false},
        {0xFEFF, false, false, false}, {0x1C, false, false, false},    {0x08, false, false, false},
        {U'a', false, false, false},   {0x1F600, false, false, false}, {0x110000, false, false, false},
    };
    const auto whitespace = CharacterSet::whitespaceCharacterSet();
    const auto whitespaceAndNewline = CharacterSet::whitespaceAndNewlineCharacterSet();
    const auto newline = CharacterSet::newlineCharacterSet();
    for (const auto& c : cases) {
        const auto code = static_cast<unsigned>(c.codePoint);
        EXPECT_EQ(whitespace->characterIsMember(c.codePoint), c.whitespace) << std::hex << code;
        EXPECT_EQ(whitespaceAndNewline->characterIsMember(c.codePoint), c.whitespaceAndNewline) << std::hex << code;
        EXPECT_EQ(newline->characterIsMember(c.codePoint), c.newline) << std::hex << code;
    }
}

TEST(CharacterSet, DecimalDigitsAreThoseOfEveryScript) {
    const auto digits = CharacterSet::decimalDigitCharacterSet();
    for (const char32_t digit : {U'0', U'9', char32_t{0x0660}, char32_t{0x0966}, char32_t{0xFF10}, char32_t{0x1D7CE}})
        EXPECT_TRUE(digits->characterIsMember(digit)) << std::hex << static_cast<unsigned>(digit);
    // Superscripts, fractions and Roman numerals are numbers but not decimal digits.
    for (const char32_t other : {U'a', U'-', U'.', char32_t{0xB2}, char32_t{0xBD}, char32_t{0x2167}})
        EXPECT_FALSE(digits->characterIsMember(other)) << std::hex << static_cast<unsigned>(other);
}

TEST(CharacterSet, QueryAllowedSetHoldsExactlyTheQueryCharactersOfRFC3986) {
    const std::u32string_view allowed = U"-._~!$&'()*+,;=:@/?";
    const auto query = CharacterSet::URLQueryAllowedCharacterSet();
    for (char32_t c = 0; c < 0x80; ++c) {
        const bool alphanumeric = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
        const bool expected = alphanumeric || allowed.find(c) != std::u32string_view::npos;
        EXPECT_EQ(query->characterIsMember(c), expected) << static_cast<unsigned>(c);
    }
    EXPECT_FALSE(query->characterIsMember(0xE9));
    EXPECT_FALSE(query->characterIsMember(0x1F600));
}

TEST(CharacterSet, SetsFromCharactersTakeSurrogatePairsAsOneCodePoint) {
    const auto set = CharacterSet::characterSetWithCharactersInString(u"x\U0001F600\xD800");
    EXPECT_TRUE(set->characterIsMember(U'x'));
    EXPECT_TRUE(set->characterIsMember(0x1F600));
    EXPECT_FALSE(set->characterIsMember(0xD83D));  // the lead unit of the pair is no member
    EXPECT_TRUE(set->characterIsMember(0xD800));   // a lone surrogate is
    EXPECT_FALSE(set->characterIsMember(U'y'));
    EXPECT_TRUE(CharacterSet::characterSetWithCharactersInString(u"")->memberRanges().empty());
}

TEST(CharacterSet, InvertedSetHoldsEverythingElse) {
    const auto digits = CharacterSet::characterSetWithRange({U'0', U'9'});
    const auto others = digits->invertedSet();
    for (const char32_t c : {U'0', U'5', U'9'}) EXPECT_FALSE(others->characterIsMember(c));
    for (const char32_t c : {char32_t{0}, U'/', U':', char32_t{0xD800}, char32_t{0x10FFFF}})
        EXPECT_TRUE(others->characterIsMember(c)) << static_cast<unsigned>(c);
    EXPECT_FALSE(digits->characterIsMember(U'/'));  // inverting left the original alone
    EXPECT_TRUE(isEqual(others->invertedSet(), digits));
}

TEST(CharacterSet, MembersAreListedAsAscendingRanges) {
    using R = CharacterSet::CodePointRange;
    const auto set = CharacterSet::characterSetWithCharactersInString(u"cab\U0001F600e");
    EXPECT_EQ(set->memberRanges(), (std::vector<R>{{U'a', U'c'}, {U'e', U'e'}, {0x1F600, 0x1F600}}));
    EXPECT_EQ(CharacterSet::newlineCharacterSet()->memberRanges(),
              (std::vector<R>{{0x0A, 0x0D}, {0x85, 0x85}, {0x2028, 0x2029}}));
    EXPECT_TRUE(CharacterSet::characterSetWithRange({U'b', U'a'})->memberRanges().empty());
}

TEST(CharacterSet, EqualByMembers) {
    const auto a = CharacterSet::characterSetWithCharactersInString(u"abc");
    const auto b = CharacterSet::characterSetWithRange({U'a', U'c'});
    EXPECT_TRUE(isEqual(a, b));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(isEqual(a, CharacterSet::characterSetWithCharactersInString(u"ab")));
    EXPECT_EQ(CharacterSet::whitespaceCharacterSet(), CharacterSet::whitespaceCharacterSet());  // built once
}
