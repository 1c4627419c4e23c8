// UTF-8 validation: runs of ASCII eight bytes at a time, then each longer
// sequence by the ranges its lead byte allows.
#include "platform/base/UTF8Validation.hpp"

#include <cstdint>
#include <cstring>

namespace ns::unicode {

namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080;

// The length of the run of ASCII bytes at the start of text, looked at
// eight bytes at a time.
std::size_t asciiPrefix(std::string_view text) {
    std::size_t i = 0;
    for (std::uint64_t word = 0; text.size() - i >= sizeof word; i += sizeof word) {
        std::memcpy(&word, text.data() + i, sizeof word);
        if ((word & kHighBits) != 0) break;
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
    return i;
}

}  // namespace

std::size_t wellFormedSequenceLength(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    // The second byte's range depends on the lead byte; the rest are always
    // 0x80 to 0xBF.
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - at < length || byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    return length;
}

bool isWellFormedUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        i += asciiPrefix(text.substr(i));
        if (i == text.size()) break;
        const std::size_t length = wellFormedSequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace ns::unicode
