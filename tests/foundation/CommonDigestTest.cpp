// The digest functions against published test vectors, and inputs too long
// for a 32-bit length.
#include <sys/mman.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/CommonDigest.hpp"

namespace {

using DigestFunction = unsigned char* (*)(const void*, std::size_t, unsigned char*);

std::string hexDigest(DigestFunction function, std::size_t digestLength, const void* data, std::size_t length) {
    unsigned char md[CC_SHA256_DIGEST_LENGTH] = {};
    EXPECT_EQ(function(data, length, md), md);
    std::string hex;
    for (std::size_t i = 0; i < digestLength; ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", md[i]);
        hex += pair;
    }
    return hex;
}

TEST(CommonDigest, PublishedTestVectors) {
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const std::string millionA(1'000'000, 'a');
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
        {twoBlocks, "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {millionA, "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        const auto name = c.input.substr(0, 10);
        EXPECT_EQ(hexDigest(CC_MD5, CC_MD5_DIGEST_LENGTH, c.input.data(), c.input.size()), c.md5) << name;
        EXPECT_EQ(hexDigest(CC_SHA1, CC_SHA1_DIGEST_LENGTH, c.input.data(), c.input.size()), c.sha1) << name;
        EXPECT_EQ(hexDigest(CC_SHA256, CC_SHA256_DIGEST_LENGTH, c.input.data(), c.input.size()), c.sha256) << name;
    }
}

// 2^32 + 3 zero bytes: a length cut to 32 bits would digest only 3 of them.
// Untouched anonymous pages all map the one zero page, so this costs address
// space, not memory.
TEST(CommonDigest, DataOfFourGibibytesAndMoreIsDigestedWhole) {
    const std::size_t length = (std::size_t{1} << 32) + 3;
    void* zeros = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(zeros, MAP_FAILED);
    EXPECT_EQ(hexDigest(CC_SHA1, CC_SHA1_DIGEST_LENGTH, zeros, length), "c2a34e434ebc0e21d10d44c2c778b2dc631c16db");
    ::munmap(zeros, length);
}

}  // namespace
