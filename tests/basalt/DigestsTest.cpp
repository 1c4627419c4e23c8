// Hex text of byte data and of its digests against published vectors, the
// digests of files, and the digest of text by its UTF-8 form.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern/Digests.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"
#include "support/DigestVectors.hpp"
#include "support/TemporaryFolder.hpp"
#include "support/WithoutHanging.hpp"

using namespace basalt;

namespace {

std::string text(const ns::Ref<ns::String>& value) { return value ? ns::utf8(value) : "(absent)"; }

ns::Ref<ns::Data> bytes(const std::string& value) { return ns::Data::withString(value); }

TEST(Digests, PublishedVectorsInLowercaseHex) {
    for (const auto& c : testing_support::digestVectors()) {
        const auto name = c.input.substr(0, 10);
        EXPECT_EQ(text(MD5(bytes(c.input))), c.md5) << name;
        EXPECT_EQ(text(SHA1(bytes(c.input))), c.sha1) << name;
        EXPECT_EQ(text(SHA256(bytes(c.input))), c.sha256) << name;
    }
}

TEST(Digests, DataIsDigestedWholePastZeroBytes) {
    const auto data = bytes(std::string("\0\x0f\xff", 3));
    EXPECT_EQ(text(MD5(data)), "5ff8130e58a17c57638da91e2487fec8");
    EXPECT_EQ(text(SHA1(data)), "0c73d1550c50cdf378ea9e052ecffbdc3b2b7652");
    EXPECT_EQ(text(SHA256(data)), "f93ef79d15d554b48372f11fc4f92b2e760a7dd72e5881a472f2bc7f783555d2");
}

// The file digests read in pieces of 64 KiB: the million-byte vector spans
// many of them.
TEST(Digests, FilesAreDigestedAsTheirContents) {
    const testing_support::TemporaryFolder folder;
    for (std::size_t i = 0; i < testing_support::digestVectors().size(); ++i) {
        const auto& c = testing_support::digestVectors()[i];
        const auto file = folder / ("vector-" + std::to_string(i));
        testing_support::writeFile(file, c.input);
        const auto path = ns::String::withUTF8(file.string());
        EXPECT_EQ(text(fileMD5(path)), c.md5) << i;
        EXPECT_EQ(text(fileSHA1(path)), c.sha1) << i;
        EXPECT_EQ(text(fileSHA256(path)), c.sha256) << i;
    }
}

TEST(Digests, WhatIsNoReadableRegularFileHasNoFileDigest) {
    const testing_support::TemporaryFolder folder;
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    for (const std::string& item : {(folder / "missing").string(), (folder / "fifo").string(), folder.path().string(),
                                    std::string("/dev/zero")}) {
        const auto path = ns::String::withUTF8(item);
        EXPECT_EQ(text(testing_support::withoutHanging(item, [&] { return fileMD5(path); })), "(absent)") << item;
        EXPECT_EQ(text(fileSHA1(path)), "(absent)") << item;
        EXPECT_EQ(text(fileSHA256(path)), "(absent)") << item;
    }
    EXPECT_FALSE(fileSHA1(nullptr));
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
