// Byte views and bounds-checked reads of the integers and strings that Mach-O
// files and code-signing blobs are made of. Every read answers nothing when
// it would leave the view, so parsers of outside input cannot overrun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ns::codesign {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView viewOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
inline std::string_view textOf(ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// True when [offset, offset + length) lies inside a range of size bytes,
// without overflowing.
constexpr bool fitsWithin(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
    return offset <= size && length <= size - offset;
}

class ByteReader {
public:
    explicit ByteReader(ByteView bytes, bool bigEndian = true) : bytes_(bytes), bigEndian_(bigEndian) {}

    std::size_t size() const { return bytes_.size(); }

    std::optional<std::uint8_t> u8(std::uint64_t offset) const;
    std::optional<std::uint32_t> u32(std::uint64_t offset) const;
    std::optional<std::uint64_t> u64(std::uint64_t offset) const;
    // A field 64 bits wide when wide is set, else 32 bits.
    std::optional<std::uint64_t> word(std::uint64_t offset, bool wide) const { return integer(offset, wide ? 8 : 4); }

    // The length bytes at offset, or nothing when they do not all lie inside.
    std::optional<ByteView> sub(std::uint64_t offset, std::uint64_t length) const;
    // A NUL-terminated string that starts at offset and ends inside the view.
    std::optional<std::string_view> cString(std::uint64_t offset) const;

private:
    std::optional<std::uint64_t> integer(std::uint64_t offset, unsigned width) const;

    ByteView bytes_;
    bool bigEndian_;
};

// Appending big-endian integers, the byte order of every code-signing blob.
void appendBigEndian32(Bytes& out, std::uint32_t value);
void appendBigEndian64(Bytes& out, std::uint64_t value);
void writeBigEndian32(Bytes& out, std::size_t offset, std::uint32_t value);
void append(Bytes& out, ByteView bytes);

std::string hexString(ByteView bytes);

}  // namespace ns::codesign
