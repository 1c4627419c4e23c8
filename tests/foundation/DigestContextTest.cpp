// Digests computed piece by piece: any cut of the input gives the published
// digest, and a finished context starts over.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/DigestContext.hpp"
#include "support/DigestVectors.hpp"

using namespace ns;

namespace {

std::string hex(const std::vector<std::uint8_t>& digest) {
    std::string text;
    for (const auto byte : digest) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// The input fed in pieces of the given size (the last one shorter).
std::string digestInPieces(DigestAlgorithm algorithm, const std::string& input, std::size_t pieceSize) {
    DigestContext context(algorithm);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
    for (std::size_t at = 0; at < input.size(); at += pieceSize)
        context.update({bytes + at, std::min(pieceSize, input.size() - at)});
    return hex(context.finish());
}

TEST(DigestContext, AnyCutOfTheInputGivesThePublishedDigest) {
    for (const auto& c : testing_support::digestVectors()) {
        for (const std::size_t pieceSize : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{100'003}}) {
            if (pieceSize == 1 && c.input.size() > 1000) continue;
            const auto name = c.input.substr(0, 10) + " in pieces of " + std::to_string(pieceSize);
            EXPECT_EQ(digestInPieces(DigestAlgorithm::MD5, c.input, pieceSize), c.md5) << name;
            EXPECT_EQ(digestInPieces(DigestAlgorithm::SHA1, c.input, pieceSize), c.sha1) << name;
            EXPECT_EQ(digestInPieces(DigestAlgorithm::SHA256, c.input, pieceSize), c.sha256) << name;
        }
    }
}

TEST(DigestContext, AFinishedContextStartsOver) {
    DigestContext context(DigestAlgorithm::SHA1);
    context.update({reinterpret_cast<const std::uint8_t*>("abc"), 3});
    EXPECT_EQ(hex(context.finish()), testing_support::digestVectors()[1].sha1);
    EXPECT_EQ(hex(context.finish()), testing_support::digestVectors()[0].sha1);
}

}  // namespace
