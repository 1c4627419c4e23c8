// A code directory: the hashed description of one code image (its pages and
// its special slots: Info.plist, requirements, resources, entitlements), in
// every layout version in use, and the builder the signer uses to make one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"
#include "platform/codesign/Digest.hpp"

namespace ns::codesign {

namespace directory {
inline constexpr std::uint32_t kEarliestVersion = 0x20001;
inline constexpr std::uint32_t kScatterVersion = 0x20100;
inline constexpr std::uint32_t kTeamVersion = 0x20200;
inline constexpr std::uint32_t kCodeLimit64Version = 0x20300;
inline constexpr std::uint32_t kExecutableSegmentVersion = 0x20400;
inline constexpr std::uint32_t kRuntimeVersion = 0x20500;
inline constexpr std::uint32_t kLinkageVersion = 0x20600;
inline constexpr std::uint32_t kFlagAdhoc = 0x2;
inline constexpr std::uint32_t kFlagRuntime = 0x10000;
inline constexpr std::uint32_t kFlagLinkerSigned = 0x20000;
inline constexpr std::uint64_t kExecutableSegmentMainBinary = 0x1;
inline constexpr std::uint8_t kDefaultPageSizeLog2 = 12;
// More special slots than any signer writes; a larger count is hostile.
inline constexpr std::uint32_t kMaximumSpecialSlots = 64;
}  // namespace directory

struct CodeDirectory {
    ByteView bytes;  // the whole blob, as signed
    std::uint32_t version = 0;
    std::uint32_t flags = 0;
    HashType hashType = HashType::None;
    std::size_t hashSize = 0;
    std::uint8_t pageSizeLog2 = 0;  // 0: the whole code is one page
    std::uint8_t platform = 0;
    std::uint32_t specialSlotCount = 0;
    std::uint32_t codeSlotCount = 0;
    std::uint64_t codeLimit = 0;
    bool hasScatter = false;
    std::string identifier;
    std::string teamIdentifier;
    std::uint64_t executableSegmentBase = 0;
    std::uint64_t executableSegmentLimit = 0;
    std::uint64_t executableSegmentFlags = 0;
    std::uint32_t runtimeVersion = 0;
    std::uint64_t hashOffset = 0;  // where page hashes start; special slots lie before it

    // The stored hash of special slot index (1 = Info.plist ...); empty when
    // the directory has fewer special slots.
    ByteView specialSlot(std::uint32_t index) const;
    ByteView codeSlot(std::uint32_t index) const;
    // All page hashes, end to end, as a page hasher lays them out.
    ByteView codeSlots() const;
    // The number of pages the code limit and page size call for.
    std::uint64_t expectedCodeSlotCount() const;
    std::uint64_t pageSize() const;
    bool isAdhoc() const { return (flags & directory::kFlagAdhoc) != 0; }
    // The hash of the whole directory blob with its own hash type, and the
    // 20-byte form that requirements and sealed nested code use.
    Bytes hash() const;
    Bytes truncatedHash() const;
};

Result<CodeDirectory> parseCodeDirectory(ByteView blobBytes);

// True when every byte of a slot is zero: the slot is unused.
bool isEmptySlot(ByteView slot);

struct CodeDirectoryContents {
    std::string identifier;
    std::uint32_t flags = directory::kFlagAdhoc;
    HashType hashType = HashType::Sha256;
    std::uint8_t pageSizeLog2 = directory::kDefaultPageSizeLog2;
    std::uint64_t codeLimit = 0;
    std::vector<Bytes> specialSlots;  // index 0 is special slot 1
    std::vector<Bytes> codeSlots;
    std::uint64_t executableSegmentBase = 0;
    std::uint64_t executableSegmentLimit = 0;
    std::uint64_t executableSegmentFlags = 0;
};

// A version 0x20400 code directory blob.
Bytes buildCodeDirectory(const CodeDirectoryContents& contents);
// The size buildCodeDirectory will produce, so a signer can reserve room
// before the page hashes are known.
std::size_t codeDirectorySize(const std::string& identifier, HashType hashType, std::size_t specialSlotCount,
                              std::uint64_t codeSlotCount);

}  // namespace ns::codesign
