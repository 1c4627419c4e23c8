// The lossless codec of file names. Decoding checks each sequence against
// Unicode's table of well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF) and escapes the first byte of any sequence that
// fails, then goes on with the next byte, so every byte of a name is either
// part of one decoded character or one escape of its own.
#include "platform/foundation/FileSystemNames.hpp"

#include "platform/foundation/Unicode.hpp"

namespace ns::unicode {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;

bool isLeadSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isTrailSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The length of the well-formed UTF-8 sequence that bytes begin with, or 0
// when they begin with none.
std::size_t sequenceLength(std::string_view bytes) {
    const auto byte = [bytes](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (first < 0x80) return 1;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        if (first == 0xE0) low = 0xA0;   // overlong below U+0800
        if (first == 0xED) high = 0x9F;  // the surrogates U+D800 to U+DFFF
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        if (first == 0xF0) low = 0x90;   // overlong below U+10000
        if (first == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

void appendCharacter(std::u16string& units, std::string_view sequence) {
    const auto byte = [sequence](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(sequence[i]));
    };
    char32_t c = 0;
    switch (sequence.size()) {
        case 1: c = byte(0); break;
        case 2: c = (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F); break;
        case 3: c = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F); break;
        default: c = (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
    if (c < 0x10000) {
        units.push_back(static_cast<char16_t>(c));
        return;
    }
    c -= 0x10000;
    units.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    units.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

}  // namespace

std::u16string decodeFileSystemBytes(std::string_view bytes) {
    std::u16string units;
    units.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            units.push_back(byte);
            ++i;
            continue;
        }
        const std::size_t length = sequenceLength(bytes.substr(i));
        if (length == 0) {
            units.push_back(static_cast<char16_t>(kEscapeBase + byte));
            ++i;
            continue;
        }
        appendCharacter(units, bytes.substr(i, length));
        i += length;
    }
    return units;
}

std::optional<std::string> encodeFileSystemBytes(std::u16string_view units) {
    std::string bytes;
    std::size_t runStart = 0;  // the first unit not yet encoded
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit == 0) return std::nullopt;
        if (isLeadSurrogate(unit)) {
            if (i + 1 == units.size() || !isTrailSurrogate(units[i + 1])) return std::nullopt;
            ++i;
            continue;
        }
        if (!isTrailSurrogate(unit)) continue;
        if (unit < kFirstEscape || unit > kLastEscape) return std::nullopt;
        bytes += encodeUTF8(units.substr(runStart, i - runStart));
        bytes.push_back(static_cast<char>(unit - kEscapeBase));
        runStart = i + 1;
    }
    if (runStart == 0) return encodeUTF8(units);
    bytes += encodeUTF8(units.substr(runStart));
    return bytes;
}

}  // namespace ns::unicode
