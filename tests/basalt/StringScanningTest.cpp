// The literal search under the string extensions agrees with the standard
// library's on every position, in texts and needles of every small length:
// the vector path tests eight positions at once, so its faults would hide at
// block edges and at the end of the text.
#include <random>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern/StringScanning.hpp"

namespace scanning = basalt::scanning;

namespace {

std::u16string randomText(std::mt19937& random, std::size_t length, char16_t letters) {
    std::u16string text(length, u'a');
    for (auto& unit : text) unit = static_cast<char16_t>(u'a' + random() % letters);
    return text;
}

}  // namespace

TEST(StringScanning, AgreesWithTheStandardSearchEverywhere) {
    std::mt19937 random(2024);
    for (int round = 0; round < 3000; ++round) {
        // Two letters make partial matches frequent; three make whole ones rarer.
        const auto letters = static_cast<char16_t>(2 + round % 2);
        const std::u16string text = randomText(random, random() % 40, letters);
        const std::u16string needle = randomText(random, 1 + random() % 6, letters);
        const std::u16string_view view = text;
        for (std::size_t from = 0; from <= text.size() + 1; ++from)
            ASSERT_EQ(scanning::find(view, needle, from), view.find(needle, from))
                << "text " << text.size() << " needle " << needle.size() << " from " << from;
    }
}

TEST(StringScanning, FindsOccurrencesAtTheVeryEnd) {
    for (std::size_t length = 1; length <= 33; ++length) {
        std::u16string text(length, u'x');
        text.back() = u'y';
        EXPECT_EQ(scanning::find(text, u"y", 0), length - 1);
        if (length >= 2) {
            EXPECT_EQ(scanning::find(text, u"xy", 0), length - 2);
        }
        EXPECT_EQ(scanning::find(text, u"yx", 0), scanning::kNotFound);
        EXPECT_EQ(scanning::find(text, std::u16string(length + 1, u'x'), 0), scanning::kNotFound);
    }
}

TEST(StringScanning, UnitsAboveTheSignBitOfA16BitLaneMatch) {
    const std::u16string text = u"abcdefgh\U0001F600\uFFFF";
    EXPECT_EQ(scanning::find(text, u"\U0001F600", 0), 8u);
    EXPECT_EQ(scanning::find(text, u"\xDE00\uFFFF", 0), 9u);
    EXPECT_EQ(scanning::find(text, u"\xDE00", 0), 9u);
}
