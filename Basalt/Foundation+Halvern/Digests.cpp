// Digests through the platform's digest functions (OpenSSL, with the
// processor's SHA instructions where it has them), of files through its
// piecewise reads and digests, and hex text written from a table into a
// buffer of the final length.
#include "Basalt/Foundation+Halvern/Digests.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/foundation/CommonDigest.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/DigestContext.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

using DigestFunction = unsigned char* (*)(const void*, std::size_t, unsigned char*);

// The two digits of every byte value, each pair as the four bytes it takes
// in the text, so that one store writes a byte's digits.
struct HexPairs {
    std::uint32_t pairs[256];
    constexpr HexPairs() : pairs() {
        constexpr char16_t kDigits[] = u"0123456789abcdef";
        for (int value = 0; value < 256; ++value) {
            const std::array<char16_t, 2> digits{kDigits[value >> 4], kDigits[value & 0x0f]};
            pairs[value] = std::bit_cast<std::uint32_t>(digits);
        }
    }
};

ns::Ref<ns::String> hexText(const std::uint8_t* bytes, std::size_t length) {
    static constexpr HexPairs kHex;
    std::u16string text(2 * length, u'0');
    char16_t* out = text.data();
    for (std::size_t i = 0; i < length; ++i, out += 2) std::memcpy(out, &kHex.pairs[bytes[i]], sizeof kHex.pairs[0]);
    return ns::String::withUnits(std::move(text));
}

template <std::size_t kDigestLength>
ns::Ref<ns::String> hexDigest(DigestFunction function, const void* bytes, std::size_t length) {
    unsigned char digest[kDigestLength];
    function(bytes, length, digest);
    return hexText(digest, kDigestLength);
}

ns::Ref<ns::String> hexDigestOfFile(const ns::Ref<ns::String>& path, ns::DigestAlgorithm algorithm) {
    if (!path) return nullptr;
    ns::DigestContext digest(algorithm);
    const auto read = ns::readFileInPieces(path, ns::FileReading::RegularFileOnly,
                                           [&digest](std::span<const std::uint8_t> piece) { digest.update(piece); });
    if (!read) return nullptr;
    const auto bytes = digest.finish();
    return hexText(bytes.data(), bytes.size());
}

}  // namespace

ns::Ref<ns::String> MD5(const ns::Ref<ns::Data>& data) {
    return data ? hexDigest<CC_MD5_DIGEST_LENGTH>(CC_MD5, data->bytes(), data->length()) : nullptr;
}

ns::Ref<ns::String> SHA1(const ns::Ref<ns::Data>& data) {
    return data ? hexDigest<CC_SHA1_DIGEST_LENGTH>(CC_SHA1, data->bytes(), data->length()) : nullptr;
}

ns::Ref<ns::String> SHA256(const ns::Ref<ns::Data>& data) {
    return data ? hexDigest<CC_SHA256_DIGEST_LENGTH>(CC_SHA256, data->bytes(), data->length()) : nullptr;
}

ns::Ref<ns::String> fileMD5(const ns::Ref<ns::String>& path) { return hexDigestOfFile(path, ns::DigestAlgorithm::MD5); }

ns::Ref<ns::String> fileSHA1(const ns::Ref<ns::String>& path) {
    return hexDigestOfFile(path, ns::DigestAlgorithm::SHA1);
}

ns::Ref<ns::String> fileSHA256(const ns::Ref<ns::String>& path) {
    return hexDigestOfFile(path, ns::DigestAlgorithm::SHA256);
}

ns::Ref<ns::String> SHA1(const ns::Ref<ns::String>& text) {
    if (!text || !text->canBeConvertedToUTF8()) return nullptr;
    const std::string utf8 = text->UTF8String();
    const std::string_view untilZero(utf8.c_str());
    return hexDigest<CC_SHA1_DIGEST_LENGTH>(CC_SHA1, untilZero.data(), untilZero.size());
}

ns::Ref<ns::String> hexString(const ns::Ref<ns::Data>& data) {
    return data ? hexText(data->bytes(), data->length()) : nullptr;
}

}  // namespace basalt
