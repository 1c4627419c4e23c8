// Rewriting the load commands a signature depends on.
#include "platform/codesign/MachOEditor.hpp"

#include <algorithm>

namespace ns::codesign {

namespace {

constexpr std::uint64_t kLinkeditAlignment = 0x4000;  // the larger of the page sizes in use

class ImageWriter {
public:
    ImageWriter(Bytes& image, bool bigEndian) : image_(image), bigEndian_(bigEndian) {}

    void u32(std::size_t offset, std::uint32_t value) { put(offset, value, 4); }
    void u64(std::size_t offset, std::uint64_t value) { put(offset, value, 8); }

private:
    void put(std::size_t offset, std::uint64_t value, unsigned width) {
        for (unsigned index = 0; index < width; ++index) {
            const unsigned shift = bigEndian_ ? 8 * (width - 1 - index) : 8 * index;
            image_.at(offset + index) = static_cast<std::uint8_t>(value >> shift);
        }
    }

    Bytes& image_;
    bool bigEndian_;
};

std::uint64_t roundUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Makes __LINKEDIT end at end in the file, with vmSize bytes of memory.
void setLinkeditEnd(ImageWriter& writer, const MachOImage& parsed, const Segment& linkedit, std::uint64_t end,
                    std::uint64_t vmSize) {
    const std::uint64_t fileSize = end - linkedit.fileOffset;
    if (parsed.is64) {
        writer.u64(linkedit.commandOffset + 32, vmSize);
        writer.u64(linkedit.commandOffset + 48, fileSize);
    } else {
        writer.u32(linkedit.commandOffset + 28, static_cast<std::uint32_t>(vmSize));
        writer.u32(linkedit.commandOffset + 36, static_cast<std::uint32_t>(fileSize));
    }
}

}  // namespace

std::uint64_t signatureOffsetFor(const MachOImage& image) {
    if (image.codeSignature) {
        return image.codeSignature->dataOffset;
    }
    return roundUp(image.imageSize, 16);
}

Result<void> prepareForSignature(Bytes& image, const MachOImage& parsed, std::uint64_t signatureOffset,
                                 std::uint32_t signatureSize) {
    const Segment* linkedit = parsed.segment("__LINKEDIT");
    if (linkedit == nullptr || linkedit->fileOffset > signatureOffset) {
        return fail("the file has no __LINKEDIT segment to hold a signature");
    }
    const std::uint64_t newEnd = signatureOffset + signatureSize;
    if (newEnd > UINT32_MAX || (!parsed.is64 && newEnd - linkedit->fileOffset > UINT32_MAX)) {
        return fail("the file is too large to sign");
    }
    std::size_t commandOffset = 0;
    if (parsed.codeSignature) {
        commandOffset = parsed.codeSignature->commandOffset;
    } else {
        commandOffset = parsed.headerSize + parsed.commandsSize;
        if (commandOffset + macho::kLinkeditDataCommandSize > parsed.firstContentOffset()) {
            return fail("there is no room after the load commands for the signature command");
        }
    }
    ImageWriter writer(image, parsed.bigEndian);
    if (!parsed.codeSignature) {
        writer.u32(16, parsed.commandCount + 1);
        writer.u32(20, static_cast<std::uint32_t>(parsed.commandsSize + macho::kLinkeditDataCommandSize));
        writer.u32(commandOffset, macho::kCommandCodeSignature);
        writer.u32(commandOffset + 4, macho::kLinkeditDataCommandSize);
    }
    writer.u32(commandOffset + 8, static_cast<std::uint32_t>(signatureOffset));
    writer.u32(commandOffset + 12, signatureSize);
    setLinkeditEnd(writer, parsed, *linkedit, newEnd,
                   std::max(linkedit->vmSize, roundUp(newEnd - linkedit->fileOffset, kLinkeditAlignment)));
    image.resize(static_cast<std::size_t>(signatureOffset), 0);
    return {};
}

Result<void> removeSignature(Bytes& image, const MachOImage& parsed) {
    const Segment* linkedit = parsed.segment("__LINKEDIT");
    if (!parsed.codeSignature) {
        return fail("code object is not signed at all");
    }
    const CodeSignatureCommand& signature = *parsed.codeSignature;
    if (linkedit == nullptr || linkedit->fileOffset > signature.dataOffset) {
        return fail("the signature does not lie in __LINKEDIT");
    }
    const std::uint64_t commandsEnd = parsed.headerSize + parsed.commandsSize;
    const std::size_t commandSize = macho::kLinkeditDataCommandSize;
    if (ByteReader(image, parsed.bigEndian).u32(signature.commandOffset + 4) != commandSize) {
        return fail("the signature's load command is not of the usual size");
    }
    // The commands after the signature's move up over it.
    std::copy(image.begin() + static_cast<std::ptrdiff_t>(signature.commandOffset + commandSize),
              image.begin() + static_cast<std::ptrdiff_t>(commandsEnd),
              image.begin() + static_cast<std::ptrdiff_t>(signature.commandOffset));
    std::fill(image.begin() + static_cast<std::ptrdiff_t>(commandsEnd - commandSize),
              image.begin() + static_cast<std::ptrdiff_t>(commandsEnd), 0);
    ImageWriter writer(image, parsed.bigEndian);
    writer.u32(16, parsed.commandCount - 1);
    writer.u32(20, static_cast<std::uint32_t>(parsed.commandsSize - commandSize));
    const std::uint64_t fileSize = signature.dataOffset - linkedit->fileOffset;
    const std::uint64_t pageSize = parsed.cpuType == macho::kCpuArm64 ? 0x4000 : 0x1000;
    setLinkeditEnd(writer, parsed, *linkedit, signature.dataOffset,
                   std::min(linkedit->vmSize, std::max(roundUp(fileSize, pageSize), pageSize)));
    image.resize(signature.dataOffset);
    return {};
}

}  // namespace ns::codesign
