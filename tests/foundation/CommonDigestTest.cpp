// The digest functions against published test vectors, and inputs too long
// for a 32-bit length.
#include <sys/mman.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/CommonDigest.hpp"
#include "support/DigestVectors.hpp"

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
    for (const auto& c : testing_support::digestVectors()) {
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
