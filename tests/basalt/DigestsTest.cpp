// Hex text of byte data and of its digests against published vectors, and
// the digest of text by its UTF-8 form.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern/Digests.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"

using namespace basalt;

namespace {

std::string text(const ns::Ref<ns::String>& value) { return value ? ns::utf8(value) : "(absent)"; }

ns::Ref<ns::Data> bytes(const std::string& value) { return ns::Data::withString(value); }

TEST(Digests, PublishedVectorsInLowercaseHex) {
    struct Case {
        std::string input;
        const char* md5;
        const char* sha1;
        const char* sha256;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string("\0\x0f\xff", 3), "5ff8130e58a17c57638da91e2487fec8", "0c73d1550c50cdf378ea9e052ecffbdc3b2b7652",
         "f93ef79d15d554b48372f11fc4f92b2e760a7dd72e5881a472f2bc7f783555d2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(MD5(bytes(c.input))), c.md5) << c.input;
        EXPECT_EQ(text(SHA1(bytes(c.input))), c.sha1) << c.input;
        EXPECT_EQ(text(SHA256(bytes(c.input))), c.sha256) << c.input;
    }
}

TEST(Digests, HexTextHasTwoDigitsForEveryByte) {
    EXPECT_EQ(text(hexString(bytes(std::string("\0\x0f\xff", 3)))), "000fff");
    EXPECT_EQ(text(hexString(ns::Data::data())), "") << "empty text, not absent";

    std::string every;
    std::string expected;
    for (int value = 0; value < 256; ++value) {
        every.push_back(static_cast<char>(value));
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", value);
        expected += pair;
    }
    EXPECT_EQ(text(hexString(bytes(every))), expected);
}

TEST(Digests, TextIsDigestedByItsUTF8FormUpToTheFirstZero) {
    EXPECT_EQ(text(SHA1(ns::String::withUTF8("abc"))), text(SHA1(bytes("abc"))));
    const std::string beyondTheBMP =
        "Gr\xc3\xbc\xc3\x9f"
        "e \xf0\x9f\x98\x80";
    EXPECT_EQ(text(SHA1(ns::String::withUTF8(beyondTheBMP))), text(SHA1(bytes(beyondTheBMP))));
    EXPECT_EQ(text(SHA1(ns::String::withUnits(std::u16string(u"ab\0cd", 5)))), text(SHA1(bytes("ab"))));
    EXPECT_EQ(text(SHA1(ns::String::empty())), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    const auto unpairedSurrogate = ns::String::withUnits(std::u16string(1, char16_t{0xd800}));
    EXPECT_EQ(text(SHA1(unpairedSurrogate)), "(absent)") << "no UTF-8 form";
}

TEST(Digests, AnAbsentReceiverGivesAbsent) {
    EXPECT_FALSE(MD5(ns::Ref<ns::Data>()));
    EXPECT_FALSE(SHA1(ns::Ref<ns::Data>()));
    EXPECT_FALSE(SHA256(ns::Ref<ns::Data>()));
    EXPECT_FALSE(SHA1(ns::Ref<ns::String>()));
    EXPECT_FALSE(hexString(ns::Ref<ns::Data>()));
}

}  // namespace
