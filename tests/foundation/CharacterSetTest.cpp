// Character sets: the platform's standard sets by their Unicode definitions,
// sets made from characters, inversion, the listing of members, the bitmap
// form and the changeable kind.
#include <gtest/gtest.h>

#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/Data.hpp"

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

TEST(CharacterSet, BitmapHasOneBitPerCodePointAndAPlaneOnlyWhereThereAreMembers) {
    const auto set = CharacterSet::characterSetWithCharactersInString(
        u"\x01"
        u"A\U0001F600\U0010FFFF");
    const auto bitmap = set->bitmapRepresentation();
    ASSERT_EQ(bitmap->length(), 8192u + 2 * (1 + 8192));
    const auto* bytes = bitmap->bytes();
    EXPECT_EQ(bytes[0], 0x02);         // U+0001: byte 0, bit 1
    EXPECT_EQ(bytes[0x41 / 8], 0x02);  // U+0041: byte 8, bit 1
    EXPECT_EQ(bytes[8192], 1);         // plane 1 follows, then plane 16
    EXPECT_EQ(bytes[8192 + 1 + 0xF600 / 8], 0x01);
    EXPECT_EQ(bytes[8192 + 1 + 8192], 16);
    EXPECT_EQ(bytes[bitmap->length() - 1], 0x80);
    EXPECT_TRUE(isEqual(CharacterSet::characterSetWithBitmapRepresentation(*bitmap), set));
    EXPECT_EQ(CharacterSet::characterSetWithRange({U'a', U'b'})->bitmapRepresentation()->length(), 8192u);
}

TEST(CharacterSet, BitmapsRoundTripWholeRangesAndShortBitmapsReadWhatIsThere) {
    const auto wide = CharacterSet::characterSetWithRange({0xFFF0, 0x20010});  // across three planes
    EXPECT_TRUE(isEqual(CharacterSet::characterSetWithBitmapRepresentation(*wide->bitmapRepresentation()), wide));
    const auto everything = CharacterSet::characterSetWithRange({0, 0x10FFFF});
    EXPECT_EQ(everything->bitmapRepresentation()->length(), 8192u + 16 * 8193);

    const std::uint8_t shortBitmap[] = {0xFF, 0x01};
    const auto read = CharacterSet::characterSetWithBitmapRepresentation(*Data::withBytes(shortBitmap, 2));
    EXPECT_EQ(read->memberRanges(), (std::vector<CharacterSet::CodePointRange>{{0, 8}}));
    auto badPlane = CharacterSet::characterSetWithRange({U'a', U'a'})->bitmapRepresentation()->storage();
    badPlane.push_back(17);
    badPlane.resize(badPlane.size() + 8192, 0xFF);
    EXPECT_EQ(CharacterSet::characterSetWithBitmapRepresentation(*Data::withBytes(badPlane))->memberRanges().size(),
              1u);
}

TEST(CharacterSet, ChangeableSetsChangeAndTheirCopiesStayAsTheyWere) {
    const auto set = MutableCharacterSet::characterSet();
    set->addCharactersInString(u"abc\U0001F600");
    set->addCharactersInRange({U'0', U'9'});
    set->removeCharactersInString(u"b");
    set->removeCharactersInRange({U'5', U'9'});
    const auto frozen = cast<CharacterSet>(set->copy());
    set->addCharactersInString(u"\u00e9");
    EXPECT_TRUE(set->characterIsMember(0xE9));  // the fast path for the first 256 follows changes
    EXPECT_FALSE(frozen->characterIsMember(0xE9));
    EXPECT_EQ(frozen->className(), "NSCharacterSet");
    EXPECT_TRUE(isEqual(frozen, CharacterSet::characterSetWithCharactersInString(u"01234ac\U0001F600")));
}
