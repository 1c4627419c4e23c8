// Hexadecimal text to bytes: pairs read as strtol reads them, an odd last
// character left out, the UTF-8 form up to its first zero.
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"

using namespace basalt;

TEST(DataFromHexString, OneByteForEachPair) {
    struct Case {
        std::u16string_view text;
        std::string bytes;
    };
    const Case cases[] = {
        {u"0aFF", "\x0a\xff"},
        {u"00112233445566778899aabbccddeeff",
         std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16)},
        {u"abc", "\xab"},  // the unpaired "c" is left out
        {u"zz", std::string(1, '\0')},
        {u"1z", "\x01"},
        {u" f+f-1", "\x0f\x0f\xff"},  // white space and signs as strtol takes them
        {u"0x", std::string(1, '\0')},
        {u"é0", std::string(1, '\0')},  // pairs of UTF-8 bytes, not of characters
        {std::u16string_view(u"ab\0cd", 5), "\xab"},
        {u"f", ""},
        {u"", ""},
    };
    for (const auto& c : cases) {
        const auto data = dataFromHexString(ns::String::withUnits(c.text));
        ASSERT_TRUE(data);
        EXPECT_EQ(std::string(data->view()), c.bytes) << ns::utf8(ns::String::withUnits(c.text));
    }
    EXPECT_FALSE(dataFromHexString(ns::String::withUnits(u"ab\xD800"))) << "no UTF-8 form";
    EXPECT_FALSE(dataFromHexString(nullptr));
}
