// Building minimal Mach-O executables.
#include "platform/codesign/TinyMachO.hpp"

#include <algorithm>

#include "platform/codesign/UniversalBinary.hpp"

namespace ns::codesign {

namespace {

constexpr std::uint64_t kTextBase = 0x100000000;
constexpr std::uint32_t kSliceAlignmentLog2 = 14;
constexpr std::uint32_t kCommandLoadDylib = 0xc;
constexpr std::uint32_t kCommandLoadDylinker = 0xe;
constexpr std::uint32_t kCommandSymtab = 0x2;
constexpr std::uint32_t kCommandDysymtab = 0xb;
constexpr std::uint32_t kCommandBuildVersion = 0x32;
constexpr std::uint32_t kCommandMain = 0x80000028;
constexpr std::uint32_t kHeaderFlags = 0x1 | 0x4 | 0x80 | 0x200000;  // no undefineds, dyld-linked, two-level, PIE
constexpr std::uint32_t kPureInstructions = 0x80000400;
constexpr std::uint32_t kPlatformMacOs = 1;
constexpr std::uint32_t kVersion11 = 0x000b0000;
constexpr std::uint32_t kLoadCommandCount = 9;

const Bytes kReturnZeroX86 = {0x31, 0xc0, 0xc3};                                // xor eax, eax; ret
const Bytes kReturnZeroArm = {0x00, 0x00, 0x80, 0x52, 0xc0, 0x03, 0x5f, 0xd6};  // mov w0, #0; ret

class LittleEndianWriter {
public:
    void u32(std::uint32_t value) { integer(value, 4); }
    void u64(std::uint64_t value) { integer(value, 8); }
    void name16(std::string_view name) {
        for (std::size_t index = 0; index < 16; ++index) {
            bytes.push_back(index < name.size() ? static_cast<std::uint8_t>(name[index]) : 0);
        }
    }
    void text(std::string_view value, std::size_t paddedTo) {
        for (std::size_t index = 0; index < paddedTo; ++index) {
            bytes.push_back(index < value.size() ? static_cast<std::uint8_t>(value[index]) : 0);
        }
    }
    Bytes bytes;

private:
    void integer(std::uint64_t value, unsigned width) {
        for (unsigned index = 0; index < width; ++index) {
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
        }
    }
};

std::uint64_t roundUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

struct Layout {
    std::uint64_t pageSize;
    std::uint64_t codeOffset;
    std::uint64_t codeSize;
    std::uint64_t plistOffset;
    std::uint64_t plistSize;
    std::uint64_t textFileSize;
    std::uint64_t linkeditOffset;
    std::uint64_t linkeditSize;
};

void segment(LittleEndianWriter& out, std::string_view name, std::uint64_t vmAddress, std::uint64_t vmSize,
             std::uint64_t fileOffset, std::uint64_t fileSize, std::uint32_t protection, std::uint32_t sections) {
    out.u32(macho::kCommandSegment64);
    out.u32(72 + 80 * sections);
    out.name16(name);
    out.u64(vmAddress);
    out.u64(vmSize);
    out.u64(fileOffset);
    out.u64(fileSize);
    out.u32(protection);
    out.u32(protection);
    out.u32(sections);
    out.u32(0);
}

void section(LittleEndianWriter& out, std::string_view name, std::uint64_t offset, std::uint64_t size,
             std::uint32_t alignment, std::uint32_t flags) {
    out.name16(name);
    out.name16("__TEXT");
    out.u64(kTextBase + offset);
    out.u64(size);
    out.u32(static_cast<std::uint32_t>(offset));
    out.u32(alignment);
    out.u32(0);
    out.u32(0);
    out.u32(flags);
    out.u32(0);
    out.u32(0);
    out.u32(0);
}

void loadCommands(LittleEndianWriter& out, const Layout& layout, bool hasPlist) {
    segment(out, "__PAGEZERO", 0, kTextBase, 0, 0, 0, 0);
    segment(out, "__TEXT", kTextBase, roundUp(layout.textFileSize, layout.pageSize), 0, layout.textFileSize, 5,
            hasPlist ? 2 : 1);
    section(out, "__text", layout.codeOffset, layout.codeSize, 2, kPureInstructions);
    if (hasPlist) {
        section(out, "__info_plist", layout.plistOffset, layout.plistSize, 0, 0);
    }
    segment(out, "__LINKEDIT", kTextBase + roundUp(layout.textFileSize, layout.pageSize),
            roundUp(layout.linkeditSize, layout.pageSize), layout.linkeditOffset, layout.linkeditSize, 1, 0);
    out.u32(kCommandLoadDylinker);
    out.u32(32);
    out.u32(12);
    out.text("/usr/lib/dyld", 20);
    out.u32(kCommandMain);
    out.u32(24);
    out.u64(layout.codeOffset);
    out.u64(0);
    out.u32(kCommandLoadDylib);
    out.u32(56);
    out.u32(24);
    out.u32(2);
    out.u32(0x05276403);
    out.u32(0x00010000);
    out.text("/usr/lib/libSystem.B.dylib", 32);
    out.u32(kCommandSymtab);
    out.u32(24);
    out.u32(0);
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(layout.linkeditOffset));
    out.u32(static_cast<std::uint32_t>(layout.linkeditSize));
    out.u32(kCommandDysymtab);
    out.u32(80);
    for (int field = 0; field < 18; ++field) {
        out.u32(0);
    }
    out.u32(kCommandBuildVersion);
    out.u32(24);
    out.u32(kPlatformMacOs);
    out.u32(kVersion11);
    out.u32(kVersion11);
    out.u32(0);
}

}  // namespace

Bytes buildTinyMachO(const TinyMachOOptions& options) {
    const bool arm = options.cpuType == macho::kCpuArm64;
    const Bytes& code = arm ? kReturnZeroArm : kReturnZeroX86;
    const bool hasPlist = options.infoPlist.has_value();
    Layout layout{};
    layout.pageSize = arm ? 0x4000 : 0x1000;
    layout.codeOffset = 0x800;  // past the load commands, with room to spare for a signature command
    layout.codeSize = std::max<std::uint64_t>(options.codeSize, code.size());
    layout.plistOffset = layout.codeOffset + layout.codeSize;
    layout.plistSize = hasPlist ? options.infoPlist->size() : 0;
    layout.textFileSize = roundUp(layout.plistOffset + layout.plistSize, layout.pageSize);
    layout.linkeditOffset = layout.textFileSize;
    layout.linkeditSize = 16;  // a string table holding only the empty name

    LittleEndianWriter commands;
    loadCommands(commands, layout, hasPlist);
    LittleEndianWriter out;
    out.u32(macho::kMagic64);  // written little-endian, as the CPU reads it
    out.u32(options.cpuType);
    out.u32(arm ? 0 : 3);
    out.u32(macho::kFileTypeExecute);
    out.u32(kLoadCommandCount);
    out.u32(static_cast<std::uint32_t>(commands.bytes.size()));
    out.u32(kHeaderFlags);
    out.u32(0);
    Bytes image = std::move(out.bytes);
    append(image, commands.bytes);
    image.resize(layout.codeOffset, 0);
    append(image, code);
    image.resize(layout.codeOffset + layout.codeSize, arm ? 0x00 : 0xcc);  // padding never reached: the code returns
    if (hasPlist) {
        append(image, viewOf(*options.infoPlist));
    }
    image.resize(layout.linkeditOffset, 0);
    image.push_back(' ');  // the string table starts with a space and a NUL
    image.resize(layout.linkeditOffset + layout.linkeditSize, 0);
    return image;
}

Bytes buildUniversalBinary(const std::vector<Bytes>& slices, bool wide) {
    const std::size_t entrySize = wide ? fat::kArch64Size : fat::kArch32Size;
    Bytes out;
    appendBigEndian32(out, wide ? fat::kMagic64 : fat::kMagic32);
    appendBigEndian32(out, static_cast<std::uint32_t>(slices.size()));
    std::vector<std::uint64_t> offsets;
    std::uint64_t offset = fat::kHeaderSize + slices.size() * entrySize;
    for (const auto& slice : slices) {
        offset = roundUp(offset, std::uint64_t{1} << kSliceAlignmentLog2);
        offsets.push_back(offset);
        offset += slice.size();
    }
    for (std::size_t index = 0; index < slices.size(); ++index) {
        const ByteReader header(slices[index], false);
        appendBigEndian32(out, header.u32(4).value_or(0));
        appendBigEndian32(out, header.u32(8).value_or(0));
        if (wide) {
            appendBigEndian64(out, offsets[index]);
            appendBigEndian64(out, slices[index].size());
            appendBigEndian32(out, kSliceAlignmentLog2);
            appendBigEndian32(out, 0);
        } else {
            appendBigEndian32(out, static_cast<std::uint32_t>(offsets[index]));
            appendBigEndian32(out, static_cast<std::uint32_t>(slices[index].size()));
            appendBigEndian32(out, kSliceAlignmentLog2);
        }
    }
    for (std::size_t index = 0; index < slices.size(); ++index) {
        out.resize(static_cast<std::size_t>(offsets[index]), 0);
        append(out, slices[index]);
    }
    return out;
}

std::optional<std::uint32_t> cpuTypeNamed(const std::string& name) {
    if (name == "x86_64") return macho::kCpuX86_64;
    if (name == "arm64") return macho::kCpuArm64;
    return std::nullopt;
}

}  // namespace ns::codesign
