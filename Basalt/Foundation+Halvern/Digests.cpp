// Digests through the platform's digest functions (OpenSSL, with the
// processor's SHA instructions where it has them), and hex text written
// from a table into a buffer of the final length.
#include "Basalt/Foundation+Halvern/Digests.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/foundation/CommonDigest.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

using DigestFunction = unsigned char* (*)(const void*, std::size_t, unsigned char*);

// The two digits of every byte value, made once.
struct HexPairs {
    char16_t digits[256][2];
    constexpr HexPairs() : digits() {
        constexpr char16_t kDigits[] = u"0123456789abcdef";
        for (int value = 0; value < 256; ++value) {
            digits[value][0] = kDigits[value >> 4];
            digits[value][1] = kDigits[value & 0x0f];
        }
    }
};

ns::Ref<ns::String> hexText(const std::uint8_t* bytes, std::size_t length) {
    static constexpr HexPairs kPairs;
    std::u16string text(2 * length, u'0');
    char16_t* out = text.data();
    for (std::size_t i = 0; i < length; ++i, out += 2)
        std::memcpy(out, kPairs.digits[bytes[i]], sizeof kPairs.digits[0]);
    return ns::String::withUnits(std::move(text));
}

template <std::size_t kDigestLength>
ns::Ref<ns::String> hexDigest(DigestFunction function, const void* bytes, std::size_t length) {
    unsigned char digest[kDigestLength];
    function(bytes, length, digest);
    return hexText(digest, kDigestLength);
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
