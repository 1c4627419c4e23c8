// Reading the big-endian integers that binary property lists and
// code-signing blobs are made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace ns {

// The unsigned integer the bytes spell, most significant byte first; at most
// eight bytes (the caller checks the length).
constexpr std::uint64_t readBigEndian(std::span<const std::uint8_t> bytes) {
    std::uint64_t value = 0;
    for (const std::uint8_t byte : bytes) value = (value << 8) | byte;
    return value;
}

}  // namespace ns
