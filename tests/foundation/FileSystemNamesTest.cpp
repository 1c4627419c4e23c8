// Names in any bytes through our strings and back: what the text of a name
// holds, that every name comes back byte for byte, and which texts no name
// can hold.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;

namespace {

std::string bytesOf(const Ref<String>& text) { return fileSystemRepresentation(text).value_or("(none)"); }

TEST(FileSystemNames, WellFormedUTF8ReadsAsItselfAndEveryOtherByteAsItsEscape) {
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string text;
    };
    const Case cases[] = {
        {"ASCII", "plain name.txt", u"plain name.txt"},
        {"UTF-8", "caf\xc3\xa9 \xf0\x9f\x98\x80", u"caf\u00e9 \U0001F600"},
        {"Latin-1", "caf\xe9", u"caf\xdce9"},
        {"lone continuation byte", "a\x80z", u"a\xdc80z"},
        {"cut-off sequence",
         "\xe2\x82"
         "A",
         u"\xdce2\xdc82"
         u"A"},
        {"overlong slash", "\xc0\xaf", u"\xdcc0\xdcaf"},
        {"encoded surrogate", "\xed\xa0\x80", u"\xdced\xdca0\xdc80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", u"\xdcf4\xdc90\xdc80\xdc80"},
        {"character beyond the BMP, then a bad byte", "\xf0\x9f\x98\x80\xff", u"\U0001F600\xdcff"},
    };
    for (const auto& c : cases) {
        const auto text = String::withFileSystemRepresentation(c.bytes);
        EXPECT_EQ(text->units(), c.text) << c.what;
        EXPECT_EQ(bytesOf(text), c.bytes) << c.what;
    }
    EXPECT_TRUE(String::withFileSystemRepresentation("caf\xc3\xa9")->isEqual(*String::withUTF8("caf\xc3\xa9")));
}

// Every pair of bytes, and many longer byte strings from a fixed seed, come
// back exactly: no two names share a text.
TEST(FileSystemNames, EveryNameComesBackByteForByte) {
    for (int first = 1; first < 256; ++first) {
        for (int second = 1; second < 256; ++second) {
            const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
            ASSERT_EQ(bytesOf(String::withFileSystemRepresentation(bytes)), bytes) << first << " " << second;
        }
    }
    std::uint32_t state = 20240501;
    for (int round = 0; round < 20'000; ++round) {
        std::string bytes(1 + round % 13, '\0');
        for (auto& byte : bytes) {
            state = state * 1664525 + 1013904223;
            // Mostly bytes at and above 0x80, where UTF-8 goes wrong.
            byte = static_cast<char>(state >> 24 < 0x30 ? 'a' : 0x80 | (state >> 24));
        }
        ASSERT_EQ(bytesOf(String::withFileSystemRepresentation(bytes)), bytes) << round;
    }
}

TEST(FileSystemNames, TextThatNoNameCanHoldHasNoRepresentation) {
    const std::u16string cases[] = {
        std::u16string(u"a\0b", 3),        u"lead alone \xd800 here",         u"lead at the end \xdbff",
        u"trail below the escapes \xdc7f", u"trail above the escapes \xdd00", u"pair in the wrong order \xdc80\xd800",
    };
    for (const auto& c : cases)
        EXPECT_FALSE(fileSystemRepresentation(String::withUnits(c))) << bytesOf(String::withUnits(c));
    EXPECT_FALSE(fileSystemRepresentation(nullptr));
    EXPECT_EQ(bytesOf(String::withUnits(u"\xd83d\xdc80")), "\xf0\x9f\x92\x80") << "a pair is a character, no escape";
}

}  // namespace
