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

Result<HeaderShape> headerShape(ByteView start) {
    switch (ByteReader(start).u32(0).value_or(0)) {
        case macho::kMagic32: return HeaderShape{false, true};
        case macho::kMagic64: return HeaderShape{true, true};
        case macho::kSwappedMagic32: return HeaderShape{false, false};
        case macho::kSwappedMagic64: return HeaderShape{true, false};
        default: return fail("not a Mach-O header");
    }
}

Result<Section> parseSection(const ByteReader& reader, std::size_t offset, bool is64) {
    const auto names = reader.sub(offset, 32);
    if (!names) {
        return fail("a section lies outside its command");
    }
    Section section;
    section.name = fixedName(names->first(16));
    section.segmentName = fixedName(names->subspan(16, 16));
    const auto address = reader.word(offset + 32, is64);
    const auto size = reader.word(offset + (is64 ? 40 : 36), is64);
    const auto fileOffset = reader.u32(offset + (is64 ? 48 : 40));
    if (!address || !size || !fileOffset) {
        return fail("a section lies outside its command");
    }
    section.address = *address;
    section.size = *size;
    section.fileOffset = *fileOffset;
    return section;
}

Result<Segment> parseSegment(const ByteReader& reader, std::size_t offset, std::uint32_t commandSize, bool is64,
                             std::uint64_t imageSize) {
    const std::size_t fixedSize = is64 ? kSegment64CommandSize : kSegment32CommandSize;
    const std::size_t sectionSize = is64 ? kSection64Size : kSection32Size;
    const auto name = reader.sub(offset + 8, 16);
    if (commandSize < fixedSize || !name) {
        return fail("a segment command is too short");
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
        return fail("a segment command is too short");
    }
    segment.vmAddress = *fields[0];
    segment.vmSize = *fields[1];
    segment.fileOffset = *fields[2];
    segment.fileSize = *fields[3];
    if (!fitsWithin(segment.fileOffset, segment.fileSize, imageSize) ||
        *sectionCount > (commandSize - fixedSize) / sectionSize) {
        return fail("segment " + segment.name + " lies outside the image or its command");
    }
    for (std::uint32_t index = 0; index < *sectionCount; ++index) {
        auto section = parseSection(reader, offset + fixedSize + index * sectionSize, is64);
        if (!section) {
            return section.failure();
        }
        segment.sections.push_back(std::move(*section));
    }
    return segment;
}

Result<CodeSignatureCommand> parseCodeSignature(const ByteReader& reader, std::size_t offset, std::uint32_t commandSize,
                                                std::uint64_t imageSize) {
    const auto dataOffset = reader.u32(offset + 8);
    const auto dataSize = reader.u32(offset + 12);
    if (commandSize < macho::kLinkeditDataCommandSize || !dataOffset || !dataSize ||
        !fitsWithin(*dataOffset, *dataSize, imageSize)) {
        return fail("the code signature command points outside the image");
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

Result<std::size_t> machOCommandsExtent(ByteView start) {
    const auto shape = headerShape(start);
    if (!shape) {
        return shape.failure();
    }
    const auto commandsSize = ByteReader(start, shape->bigEndian).u32(20);
    if (!commandsSize || *commandsSize > macho::kMaximumCommandsSize) {
        return fail("the load commands are too large to be real");
    }
    return (shape->is64 ? kHeader64Size : kHeader32Size) + *commandsSize;
}

Result<MachOImage> parseMachOImage(ByteView start, std::uint64_t imageSize) {
    const auto extent = machOCommandsExtent(start);
    if (!extent) {
        return extent.failure();
    }
    if (*extent > imageSize || *extent > start.size()) {
        return fail("the load commands reach past the image");
    }
    const HeaderShape shape = *headerShape(start);
    const ByteReader reader(start.first(*extent), shape.bigEndian);
    MachOImage image;
    image.is64 = shape.is64;
    image.bigEndian = shape.bigEndian;
    image.cpuType = *reader.u32(4);
    image.cpuSubtype = *reader.u32(8);
    image.fileType = *reader.u32(12);
    image.commandCount = *reader.u32(16);
    image.commandsSize = *reader.u32(20);
    image.headerSize = shape.is64 ? kHeader64Size : kHeader32Size;
    image.imageSize = imageSize;

    // Each command takes at least eight bytes and must end inside the command
    // area, so the walk is bounded by that area whatever the count claims.
    std::size_t offset = image.headerSize;
    for (std::uint32_t index = 0; index < image.commandCount; ++index) {
        const auto command = reader.u32(offset);
        const auto commandSize = reader.u32(offset + 4);
        if (!command || !commandSize || *commandSize < 8 || *commandSize % 4 != 0 ||
            !fitsWithin(offset, *commandSize, reader.size())) {
            return fail("load command " + std::to_string(index) + " is malformed");
        }
        if (*command == macho::kCommandSegment32 || *command == macho::kCommandSegment64) {
            if ((*command == macho::kCommandSegment64) != image.is64) {
                return fail("a segment command of the other width");
            }
            auto segment = parseSegment(reader, offset, *commandSize, image.is64, imageSize);
            if (!segment) {
                return segment.failure();
            }
            image.segments.push_back(std::move(*segment));
        } else if (*command == macho::kCommandCodeSignature) {
            if (image.codeSignature) {
                return fail("more than one code signature command");
            }
            auto signature = parseCodeSignature(reader, offset, *commandSize, imageSize);
            if (!signature) {
                return signature.failure();
            }
            image.codeSignature = *signature;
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
