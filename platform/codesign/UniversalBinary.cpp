// Reading the slice table of thin and universal Mach-O files.
#include "platform/codesign/UniversalBinary.hpp"

#include <algorithm>

#include "platform/codesign/MachO.hpp"

namespace ns::codesign {

namespace {

Result<Slice> readEntry(const ByteReader& reader, std::size_t offset, bool wide) {
    const auto cpuType = reader.u32(offset);
    const auto cpuSubtype = reader.u32(offset + 4);
    const auto sliceOffset = reader.word(offset + 8, wide);
    const auto sliceSize = reader.word(offset + (wide ? 16 : 12), wide);
    const auto alignment = reader.u32(offset + (wide ? 24 : 16));
    if (!cpuType || !cpuSubtype || !sliceOffset || !sliceSize || !alignment) {
        return fail("the universal header is cut short");
    }
    return Slice{*cpuType, *cpuSubtype, *sliceOffset, *sliceSize, *alignment};
}

bool slicesAreSound(std::vector<Slice> slices, std::uint64_t tableEnd, std::uint64_t fileSize) {
    std::sort(slices.begin(), slices.end(), [](const Slice& a, const Slice& b) { return a.offset < b.offset; });
    std::uint64_t usedUpTo = tableEnd;
    for (const auto& slice : slices) {
        if (slice.size == 0 || slice.alignment > 31 || slice.offset < usedUpTo ||
            !fitsWithin(slice.offset, slice.size, fileSize)) {
            return false;
        }
        usedUpTo = slice.offset + slice.size;
    }
    return true;
}

}  // namespace

Result<SliceTable> readSliceTable(ByteView start, std::uint64_t fileSize) {
    const ByteReader reader(start);
    const auto magic = reader.u32(0);
    SliceTable table;
    if (!magic) {
        return table;
    }
    if (isMachOMagic(*magic)) {
        table.kind = BinaryKind::Thin;
        const auto machO = ByteReader(start, *magic == macho::kMagic32 || *magic == macho::kMagic64);
        table.slices.push_back(Slice{machO.u32(4).value_or(0), machO.u32(8).value_or(0), 0, fileSize, 0});
        return table;
    }
    if (*magic != fat::kMagic32 && *magic != fat::kMagic64) {
        return table;
    }
    const auto count = reader.u32(4);
    if (!count || *count == 0 || *count > fat::kMaximumSlices) {
        return table;  // not a universal file after all
    }
    table.kind = BinaryKind::Universal;
    table.wideHeader = *magic == fat::kMagic64;
    const std::size_t entrySize = table.wideHeader ? fat::kArch64Size : fat::kArch32Size;
    for (std::uint32_t index = 0; index < *count; ++index) {
        auto slice = readEntry(reader, fat::kHeaderSize + index * entrySize, table.wideHeader);
        if (!slice) {
            return slice.failure();
        }
        table.slices.push_back(*slice);
    }
    if (!slicesAreSound(table.slices, fat::kHeaderSize + *count * entrySize, fileSize)) {
        return fail("the universal header's slices overlap or lie outside the file");
    }
    return table;
}

}  // namespace ns::codesign
