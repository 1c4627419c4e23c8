// Reading a thin Mach-O header and its load commands.
#include "platform/codesign/MachO.hpp"

#include <algorithm>

namespace ns::codesign {

namespace {

constexpr std::size_t kHeader32Size = 28;
constexpr std::size_t kHeader64Size = 32;
constexpr std::size_t kSegment32CommandSize = 56;
constexpr std::size_t kSegment64CommandSize = 72;
constexpr std::size_t kSection32Size = 68;
constexpr std::size_t kSection64Size = 80;

std::string fixedName(ByteView sixteenBytes) {
    const auto text = textOf(sixteenBytes);
    return std::string(text.substr(0, text.find('\0')));
}

struct HeaderShape {
    bool is64;
    bool bigEndian;
};

std::optional<HeaderShape> headerShape(ByteView start) {
    const auto magic = ByteReader(start).u32(0);
    if (!magic) {
        return std::nullopt;
    }
    switch (*magic) {
        case macho::kMagic32: return HeaderShape{false, true};
        case macho::kMagic64: return HeaderShape{true, true};
        case macho::kSwappedMagic32: return HeaderShape{false, false};
        case macho::kSwappedMagic64: return HeaderShape{true, false};
        default: return std::nullopt;
    }
}

std::optional<Section> parseSection(const ByteReader& reader, std::size_t offset, bool is64) {
    const auto names = reader.sub(offset, 32);
    if (!names) {
        return std::nullopt;
    }
    Section section;
    section.name = fixedName(names->first(16));
    section.segmentName = fixedName(names->subspan(16, 16));
    const auto address = reader.word(offset + 32, is64);
    const auto size = reader.word(offset + (is64 ? 40 : 36), is64);
    const auto fileOffset = reader.u32(offset + (is64 ? 48 : 40));
    if (!address || !size || !fileOffset) {
        return std::nullopt;
    }
    section.address = *address;
    section.size = *size;
    section.fileOffset = *fileOffset;
    return section;
}

std::optional<Segment> parseSegment(const ByteReader& reader, std::size_t offset, std::uint32_t commandSize, bool is64,
                                    std::uint64_t imageSize) {
    const std::size_t fixedSize = is64 ? kSegment64CommandSize : kSegment32CommandSize;
    const std::size_t sectionSize = is64 ? kSection64Size : kSection32Size;
    const auto name = reader.sub(offset + 8, 16);
    if (commandSize < fixedSize || !name) {
        return std::nullopt;
    }
    Segment segment;
    segment.name = fixedName(*name);
    segment.commandOffset = offset;
    std::optional<std::uint64_t> fields[4];
    for (int index = 0; index < 4; ++index) {
        const auto at = offset + 24 + static_cast<std::size_t>(index) * (is64 ? 8 : 4);
        fields[index] = reader.word(at, is64);
    }
    const auto sectionCount = reader.u32(offset + (is64 ? 64 : 48));
    if (!fields[0] || !fields[1] || !fields[2] || !fields[3] || !sectionCount) {
        return std::nullopt;
    }
    segment.vmAddress = *fields[0];
    segment.vmSize = *fields[1];
    segment.fileOffset = *fields[2];
    segment.fileSize = *fields[3];
    if (!fitsWithin(segment.fileOffset, segment.fileSize, imageSize) ||
        *sectionCount > (commandSize - fixedSize) / sectionSize) {
        return std::nullopt;
    }
    for (std::uint32_t index = 0; index < *sectionCount; ++index) {
        auto section = parseSection(reader, offset + fixedSize + index * sectionSize, is64);
        if (!section) {
            return std::nullopt;
        }
        segment.sections.push_back(std::move(*section));
    }
    return segment;
}

std::optional<CodeSignatureCommand> parseCodeSignature(const ByteReader& reader, std::size_t offset,
                                                       std::uint32_t commandSize, std::uint64_t imageSize) {
    const auto dataOffset = reader.u32(offset + 8);
    const auto dataSize = reader.u32(offset + 12);
    if (commandSize < macho::kLinkeditDataCommandSize || !dataOffset || !dataSize ||
        !fitsWithin(*dataOffset, *dataSize, imageSize)) {
        return std::nullopt;
    }
    return CodeSignatureCommand{*dataOffset, *dataSize, offset};
}

}  // namespace

const Segment* MachOImage::segment(std::string_view name) const {
    const auto found = std::find_if(segments.begin(), segments.end(),
                                    [&](const Segment& candidate) { return candidate.name == name; });
    return found == segments.end() ? nullptr : &*found;
}

const Section* MachOImage::section(std::string_view segmentName, std::string_view sectionName) const {
    for (const auto& candidate : segments) {
        for (const auto& section : candidate.sections) {
            if (section.segmentName == segmentName && section.name == sectionName) {
                return &section;
            }
        }
    }
    return nullptr;
}

std::uint64_t MachOImage::firstContentOffset() const {
    std::uint64_t first = imageSize;
    for (const auto& candidate : segments) {
        if (candidate.fileSize > 0 && candidate.fileOffset > 0) {
            first = std::min(first, candidate.fileOffset);
        }
        for (const auto& section : candidate.sections) {
            if (section.fileOffset > 0 && section.size > 0) {
                first = std::min<std::uint64_t>(first, section.fileOffset);
            }
        }
    }
    return first;
}

bool isMachOMagic(std::uint32_t bigEndianMagic) {
    return bigEndianMagic == macho::kMagic32 || bigEndianMagic == macho::kMagic64 ||
           bigEndianMagic == macho::kSwappedMagic32 || bigEndianMagic == macho::kSwappedMagic64;
}

std::optional<std::size_t> machOCommandsExtent(ByteView start) {
    const auto shape = headerShape(start);
    if (!shape) {
        return std::nullopt;
    }
    const auto commandsSize = ByteReader(start, shape->bigEndian).u32(20);
    if (!commandsSize || *commandsSize > macho::kMaximumCommandsSize) {
        return std::nullopt;
    }
    return (shape->is64 ? kHeader64Size : kHeader32Size) + *commandsSize;
}

std::optional<MachOImage> parseMachOImage(ByteView start, std::uint64_t imageSize) {
    const auto shape = headerShape(start);
    const auto extent = machOCommandsExtent(start);
    if (!shape || !extent || *extent > imageSize || *extent > start.size()) {
        return std::nullopt;
    }
    const ByteReader reader(start.first(*extent), shape->bigEndian);
    MachOImage image;
    image.is64 = shape->is64;
    image.bigEndian = shape->bigEndian;
    image.cpuType = *reader.u32(4);
    image.cpuSubtype = *reader.u32(8);
    image.fileType = *reader.u32(12);
    image.commandCount = *reader.u32(16);
    image.commandsSize = *reader.u32(20);
    image.headerSize = shape->is64 ? kHeader64Size : kHeader32Size;
    image.imageSize = imageSize;

    // Each command takes at least eight bytes and must end inside the command
    // area, so the walk is bounded by that area whatever the count claims.
    std::size_t offset = image.headerSize;
    for (std::uint32_t index = 0; index < image.commandCount; ++index) {
        const auto command = reader.u32(offset);
        const auto commandSize = reader.u32(offset + 4);
        if (!command || !commandSize || *commandSize < 8 || *commandSize % 4 != 0 ||
            !fitsWithin(offset, *commandSize, reader.size())) {
            return std::nullopt;
        }
        if (*command == macho::kCommandSegment32 || *command == macho::kCommandSegment64) {
            if ((*command == macho::kCommandSegment64) != image.is64) {
                return std::nullopt;
            }
            auto segment = parseSegment(reader, offset, *commandSize, image.is64, imageSize);
            if (!segment) {
                return std::nullopt;
            }
            image.segments.push_back(std::move(*segment));
        } else if (*command == macho::kCommandCodeSignature) {
            auto signature = parseCodeSignature(reader, offset, *commandSize, imageSize);
            if (!signature || image.codeSignature) {
                return std::nullopt;
            }
            image.codeSignature = signature;
        }
        offset += *commandSize;
    }
    return image;
}

std::string architectureName(std::uint32_t cpuType, std::uint32_t cpuSubtype) {
    const std::uint32_t subtype = cpuSubtype & 0x00ffffff;
    switch (cpuType) {
        case macho::kCpuX86_64: return subtype == 8 ? "x86_64h" : "x86_64";
        case macho::kCpuX86: return "i386";
        case macho::kCpuArm64: return subtype == 2 ? "arm64e" : "arm64";
        case macho::kCpuArm: return subtype == 9 ? "armv7" : "arm";
        case macho::kCpuPowerPC: return "ppc";
        case macho::kCpuPowerPC | macho::kCpuArch64: return "ppc64";
        default: return "cpu" + std::to_string(cpuType);
    }
}

}  // namespace ns::codesign
