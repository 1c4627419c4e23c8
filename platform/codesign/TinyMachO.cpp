// Building minimal Mach-O executables.
#include "platform/codesign/TinyMachO.hpp"

#include <algorithm>

#include "platform/codesign/UniversalBinary.hpp"

namespace ns::codesign {

namespace {

constexpr std::uint64_t textBase = 0x100000000;
constexpr std::uint32_t sliceAlignmentLog2 = 14;
constexpr std::uint32_t commandLoadDylib = 0xc;
constexpr std::uint32_t commandLoadDylinker = 0xe;
constexpr std::uint32_t commandSymtab = 0x2;
constexpr std::uint32_t commandDysymtab = 0xb;
constexpr std::uint32_t commandBuildVersion = 0x32;
constexpr std::uint32_t commandMain = 0x80000028;
constexpr std::uint32_t headerFlags = 0x1 | 0x4 | 0x80 | 0x200000;  // no undefineds, dyld-linked, two-level, PIE
constexpr std::uint32_t pureInstructions = 0x80000400;
constexpr std::uint32_t platformMacOS = 1;
constexpr std::uint32_t version11 = 0x000b0000;
constexpr std::uint32_t loadCommandCount = 9;

const Bytes returnZeroX86 = {0x31, 0xc0, 0xc3};                                // xor eax, eax; ret
const Bytes returnZeroArm = {0x00, 0x00, 0x80, 0x52, 0xc0, 0x03, 0x5f, 0xd6};  // mov w0, #0; ret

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
    out.u32(macho::commandSegment64);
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
    out.u64(textBase + offset);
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
    segment(out, "__PAGEZERO", 0, textBase, 0, 0, 0, 0);
    segment(out, "__TEXT", textBase, roundUp(layout.textFileSize, layout.pageSize), 0, layout.textFileSize, 5,
            hasPlist ? 2 : 1);
    section(out, "__text", layout.codeOffset, layout.codeSize, 2, pureInstructions);
    if (hasPlist) {
        section(out, "__info_plist", layout.plistOffset, layout.plistSize, 0, 0);
    }
    segment(out, "__LINKEDIT", textBase + roundUp(layout.textFileSize, layout.pageSize),
            roundUp(layout.linkeditSize, layout.pageSize), layout.linkeditOffset, layout.linkeditSize, 1, 0);
    out.u32(commandLoadDylinker);
    out.u32(32);
    out.u32(12);
    out.text("/usr/lib/dyld", 20);
    out.u32(commandMain);
    out.u32(24);
    out.u64(layout.codeOffset);
    out.u64(0);
    out.u32(commandLoadDylib);
    out.u32(56);
    out.u32(24);
    out.u32(2);
    out.u32(0x05276403);
    out.u32(0x00010000);
    out.text("/usr/lib/libSystem.B.dylib", 32);
    out.u32(commandSymtab);
    out.u32(24);
    out.u32(0);
    out.u32(0);
    out.u32(static_cast<std::uint32_t>(layout.linkeditOffset));
    out.u32(static_cast<std::uint32_t>(layout.linkeditSize));
    out.u32(commandDysymtab);
    out.u32(80);
    for (int field = 0; field < 18; ++field) {
        out.u32(0);
    }
    out.u32(commandBuildVersion);
    out.u32(24);
    out.u32(platformMacOS);
    out.u32(version11);
    out.u32(version11);
    out.u32(0);
}

}  // namespace

Bytes buildTinyMachO(const TinyMachOOptions& options) {
    const bool arm = options.cpuType == macho::cpuArm64;
    const Bytes& code = arm ? returnZeroArm : returnZeroX86;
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
    out.u32(macho::magic64);  // written little-endian, as the CPU reads it
    out.u32(options.cpuType);
    out.u32(arm ? 0 : 3);
    out.u32(macho::fileTypeExecute);
    out.u32(loadCommandCount);
    out.u32(static_cast<std::uint32_t>(commands.bytes.size()));
    out.u32(headerFlags);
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
    const std::size_t entrySize = wide ? fat::arch64Size : fat::arch32Size;
    Bytes out;
    appendBigEndian32(out, wide ? fat::magic64 : fat::magic32);
    appendBigEndian32(out, static_cast<std::uint32_t>(slices.size()));
    std::vector<std::uint64_t> offsets;
    std::uint64_t offset = fat::headerSize + slices.size() * entrySize;
    for (const auto& slice : slices) {
        offset = roundUp(offset, std::uint64_t{1} << sliceAlignmentLog2);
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
            appendBigEndian32(out, sliceAlignmentLog2);
            appendBigEndian32(out, 0);
        } else {
            appendBigEndian32(out, static_cast<std::uint32_t>(offsets[index]));
            appendBigEndian32(out, static_cast<std::uint32_t>(slices[index].size()));
            appendBigEndian32(out, sliceAlignmentLog2);
        }
    }
    for (std::size_t index = 0; index < slices.size(); ++index) {
        out.resize(static_cast<std::size_t>(offsets[index]), 0);
        append(out, slices[index]);
    }
    return out;
}

std::optional<std::uint32_t> cpuTypeNamed(const std::string& name) {
    if (name == "x86_64") return macho::cpuX86_64;
    if (name == "arm64") return macho::cpuArm64;
    return std::nullopt;
}

}  // namespace ns::codesign
