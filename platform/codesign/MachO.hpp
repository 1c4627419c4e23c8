// One thin Mach-O image (a whole file, or one slice of a universal file):
// its header, segments, sections and the LC_CODE_SIGNATURE command, read from
// the bytes at the start of the image. Every command is checked against the
// declared command area and every file range against the image's size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"

namespace ns::codesign {

namespace macho {
inline constexpr std::uint32_t kMagic32 = 0xfeedface;
inline constexpr std::uint32_t kMagic64 = 0xfeedfacf;
inline constexpr std::uint32_t kSwappedMagic32 = 0xcefaedfe;
inline constexpr std::uint32_t kSwappedMagic64 = 0xcffaedfe;
inline constexpr std::uint32_t kCommandSegment32 = 0x1;
inline constexpr std::uint32_t kCommandSegment64 = 0x19;
inline constexpr std::uint32_t kCommandCodeSignature = 0x1d;
inline constexpr std::uint32_t kFileTypeExecute = 0x2;
inline constexpr std::uint32_t kCpuArch64 = 0x01000000;
inline constexpr std::uint32_t kCpuX86 = 7;
inline constexpr std::uint32_t kCpuArm = 12;
inline constexpr std::uint32_t kCpuPowerPC = 18;
inline constexpr std::uint32_t kCpuX86_64 = kCpuX86 | kCpuArch64;
inline constexpr std::uint32_t kCpuArm64 = kCpuArm | kCpuArch64;
inline constexpr std::size_t kLinkeditDataCommandSize = 16;
// Load commands of more than this are not believed: real ones are a few KiB.
inline constexpr std::uint32_t kMaximumCommandsSize = 16u << 20;
}  // namespace macho

struct Section {
    std::string segmentName;
    std::string name;
    std::uint64_t address = 0;
    std::uint64_t size = 0;
    std::uint32_t fileOffset = 0;
};

struct Segment {
    std::string name;
    std::uint64_t vmAddress = 0;
    std::uint64_t vmSize = 0;
    std::uint64_t fileOffset = 0;
    std::uint64_t fileSize = 0;
    std::size_t commandOffset = 0;  // where its load command starts in the image
    std::vector<Section> sections;
};

struct CodeSignatureCommand {
    std::uint32_t dataOffset = 0;
    std::uint32_t dataSize = 0;
    std::size_t commandOffset = 0;
};

struct MachOImage {
    bool is64 = false;
    bool bigEndian = false;
    std::uint32_t cpuType = 0;
    std::uint32_t cpuSubtype = 0;
    std::uint32_t fileType = 0;
    std::uint32_t commandCount = 0;
    std::uint32_t commandsSize = 0;
    std::size_t headerSize = 0;
    std::uint64_t imageSize = 0;
    std::vector<Segment> segments;
    std::optional<CodeSignatureCommand> codeSignature;

    const Segment* segment(std::string_view name) const;
    const Section* section(std::string_view segmentName, std::string_view sectionName) const;
    // The first file offset used by segment content after the load commands:
    // the room a signer has for one more command ends there.
    std::uint64_t firstContentOffset() const;
};

bool isMachOMagic(std::uint32_t bigEndianMagic);
// How many bytes from the start of the image hold the header and the load
// commands, read from the header alone; fails when it is not a Mach-O header.
Result<std::size_t> machOCommandsExtent(ByteView start);
// Parses the image from its first bytes (at least machOCommandsExtent of them);
// fails when the header or any command is malformed.
Result<MachOImage> parseMachOImage(ByteView start, std::uint64_t imageSize);

// The customary name of an architecture ("x86_64", "arm64", ...), for messages.
std::string architectureName(std::uint32_t cpuType, std::uint32_t cpuSubtype);

}  // namespace ns::codesign
