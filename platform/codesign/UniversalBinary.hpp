// The slices of a Mach-O file: one for a thin file, one per architecture for
// a universal ("fat") file with 32- or 64-bit fat headers. Slice ranges are
// checked to lie inside the file and not to overlap the header or each other.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"

namespace ns::codesign {

namespace fat {
inline constexpr std::uint32_t kMagic32 = 0xcafebabe;
inline constexpr std::uint32_t kMagic64 = 0xcafebabf;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kArch32Size = 20;
inline constexpr std::size_t kArch64Size = 32;
// Universal files carry a handful of architectures. A larger count is not a
// universal file at all (Java class files share the magic number).
inline constexpr std::uint32_t kMaximumSlices = 64;
// Bytes from the start of a file that always hold the whole slice table.
inline constexpr std::size_t kMaximumTableSize = kHeaderSize + kMaximumSlices * kArch64Size;
}  // namespace fat

struct Slice {
    std::uint32_t cpuType = 0;
    std::uint32_t cpuSubtype = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t alignment = 0;  // log2
};

enum class BinaryKind { NotMachO, Thin, Universal };

struct SliceTable {
    BinaryKind kind = BinaryKind::NotMachO;
    bool wideHeader = false;  // 64-bit fat header
    std::vector<Slice> slices;
};

// The slice table of a file, read from its first bytes (at least the smaller
// of the file size and fat::kMaximumTableSize); fails for a universal header
// that lies about its slices.
Result<SliceTable> readSliceTable(ByteView start, std::uint64_t fileSize);

}  // namespace ns::codesign
