// Bounds-checked integer and string reads over byte views.
#include "platform/codesign/Bytes.hpp"

#include <cstring>

#include "platform/base/BigEndian.hpp"

namespace ns::codesign {

std::optional<std::uint64_t> ByteReader::integer(std::uint64_t offset, unsigned width) const {
    if (!fitsWithin(offset, width, bytes_.size())) {
        return std::nullopt;
    }
    const auto field = bytes_.subspan(offset, width);
    if (bigEndian_) {
        return readBigEndian(field);
    }
    std::uint64_t value = 0;
    for (unsigned index = 0; index < width; ++index) {
        value |= std::uint64_t{field[index]} << (8 * index);
    }
    return value;
}

std::optional<std::uint8_t> ByteReader::u8(std::uint64_t offset) const {
    if (offset >= bytes_.size()) {
        return std::nullopt;
    }
    return bytes_[offset];
}

std::optional<std::uint32_t> ByteReader::u32(std::uint64_t offset) const {
    const auto value = integer(offset, 4);
    return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value)) : std::nullopt;
}

std::optional<std::uint64_t> ByteReader::u64(std::uint64_t offset) const { return integer(offset, 8); }

std::optional<ByteView> ByteReader::sub(std::uint64_t offset, std::uint64_t length) const {
    if (!fitsWithin(offset, length, bytes_.size())) {
        return std::nullopt;
    }
    return bytes_.subspan(offset, length);
}

std::optional<std::string_view> ByteReader::cString(std::uint64_t offset) const {
    if (offset >= bytes_.size()) {
        return std::nullopt;
    }
    const auto rest = bytes_.subspan(offset);
    const void* end = std::memchr(rest.data(), 0, rest.size());
    if (end == nullptr) {
        return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - rest.data());
    return textOf(rest.first(length));
}

void appendBigEndian32(Bytes& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void appendBigEndian64(Bytes& out, std::uint64_t value) {
    appendBigEndian32(out, static_cast<std::uint32_t>(value >> 32));
    appendBigEndian32(out, static_cast<std::uint32_t>(value));
}

void writeBigEndian32(Bytes& out, std::size_t offset, std::uint32_t value) {
    for (int index = 0; index < 4; ++index) {
        out.at(offset + static_cast<std::size_t>(index)) = static_cast<std::uint8_t>(value >> (24 - 8 * index));
    }
}

void append(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

std::string hexString(ByteView bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}

}  // namespace ns::codesign
