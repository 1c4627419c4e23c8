// Reading and writing code directory blobs.
#include "platform/codesign/CodeDirectory.hpp"

#include <algorithm>

#include "platform/codesign/SuperBlob.hpp"

namespace ns::codesign {

namespace {

std::size_t headerSizeFor(std::uint32_t version) {
    if (version >= directory::kLinkageVersion) return 108;
    if (version >= directory::kRuntimeVersion) return 96;
    if (version >= directory::kExecutableSegmentVersion) return 88;
    if (version >= directory::kCodeLimit64Version) return 64;
    if (version >= directory::kTeamVersion) return 52;
    if (version >= directory::kScatterVersion) return 48;
    return 44;
}

constexpr std::size_t kBuiltHeaderSize = 88;  // version 0x20400

bool readOptionalString(const ByteReader& reader, std::uint32_t offset, std::string& into) {
    if (offset == 0) {
        return true;
    }
    const auto text = reader.cString(offset);
    if (!text) {
        return false;
    }
    into = std::string(*text);
    return true;
}

bool readVersionedFields(const ByteReader& reader, CodeDirectory& directory) {
    if (directory.version >= directory::kScatterVersion) {
        directory.hasScatter = reader.u32(44).value_or(0) != 0;
    }
    if (directory.version >= directory::kTeamVersion &&
        !readOptionalString(reader, reader.u32(48).value_or(0), directory.teamIdentifier)) {
        return false;
    }
    if (directory.version >= directory::kCodeLimit64Version) {
        const auto wideLimit = reader.u64(56).value_or(0);
        if (wideLimit != 0) {
            directory.codeLimit = wideLimit;
        }
    }
    if (directory.version >= directory::kExecutableSegmentVersion) {
        directory.executableSegmentBase = reader.u64(64).value_or(0);
        directory.executableSegmentLimit = reader.u64(72).value_or(0);
        directory.executableSegmentFlags = reader.u64(80).value_or(0);
    }
    if (directory.version >= directory::kRuntimeVersion) {
        directory.runtimeVersion = reader.u32(88).value_or(0);
    }
    return true;
}

}  // namespace

ByteView CodeDirectory::specialSlot(std::uint32_t index) const {
    if (index == 0 || index > specialSlotCount) {
        return {};
    }
    return bytes.subspan(hashOffset - std::uint64_t{index} * hashSize, hashSize);
}

ByteView CodeDirectory::codeSlot(std::uint32_t index) const {
    if (index >= codeSlotCount) {
        return {};
    }
    return bytes.subspan(hashOffset + std::uint64_t{index} * hashSize, hashSize);
}

ByteView CodeDirectory::codeSlots() const { return bytes.subspan(hashOffset, std::uint64_t{codeSlotCount} * hashSize); }

std::uint64_t CodeDirectory::pageSize() const {
    return pageSizeLog2 == 0 ? codeLimit : std::uint64_t{1} << pageSizeLog2;
}

std::uint64_t CodeDirectory::expectedCodeSlotCount() const {
    if (codeLimit == 0) {
        return 0;
    }
    const std::uint64_t page = pageSize();
    return codeLimit / page + (codeLimit % page != 0 ? 1 : 0);
}

Bytes CodeDirectory::hash() const { return Hasher::digest(hashType, bytes); }

Bytes CodeDirectory::truncatedHash() const {
    Bytes full = hash();
    full.resize(std::min<std::size_t>(full.size(), 20));
    return full;
}

Result<CodeDirectory> parseCodeDirectory(ByteView blobBytes) {
    const auto whole = readBlob(blobBytes, blob::kCodeDirectory);
    if (!whole) {
        return whole.failure();
    }
    const ByteReader reader(*whole);
    CodeDirectory directory;
    directory.bytes = *whole;
    directory.version = reader.u32(8).value_or(0);
    if (directory.version < directory::kEarliestVersion || (directory.version >> 16) != 2 ||
        whole->size() < headerSizeFor(directory.version)) {
        return fail("a code directory of an unknown version, or cut short");
    }
    directory.flags = *reader.u32(12);
    const std::uint64_t hashOffset = *reader.u32(16);
    const auto identifierOffset = *reader.u32(20);
    directory.specialSlotCount = *reader.u32(24);
    directory.codeSlotCount = *reader.u32(28);
    directory.codeLimit = *reader.u32(32);
    directory.hashSize = *reader.u8(36);
    const auto hashType = *reader.u8(37);
    directory.platform = *reader.u8(38);
    directory.pageSizeLog2 = *reader.u8(39);

    if (!isKnownHashType(hashType) || directory.hashSize != digestLength(static_cast<HashType>(hashType)) ||
        directory.specialSlotCount > directory::kMaximumSpecialSlots ||
        (directory.pageSizeLog2 != 0 && (directory.pageSizeLog2 < 8 || directory.pageSizeLog2 > 24))) {
        return fail("a code directory with an unknown hash or page size");
    }
    directory.hashType = static_cast<HashType>(hashType);
    const std::uint64_t specialBytes = std::uint64_t{directory.specialSlotCount} * directory.hashSize;
    const std::uint64_t codeBytes = std::uint64_t{directory.codeSlotCount} * directory.hashSize;
    if (hashOffset < specialBytes || hashOffset - specialBytes < headerSizeFor(directory.version) ||
        !fitsWithin(hashOffset, codeBytes, whole->size())) {
        return fail("a code directory's hashes lie outside it");
    }
    directory.hashOffset = hashOffset;
    const auto identifier = reader.cString(identifierOffset);
    if (!identifier || !readVersionedFields(reader, directory)) {
        return fail("a code directory's identifier or team lies outside it");
    }
    directory.identifier = std::string(*identifier);
    return directory;
}

bool isEmptySlot(ByteView slot) {
    return std::all_of(slot.begin(), slot.end(), [](std::uint8_t byte) { return byte == 0; });
}

std::size_t codeDirectorySize(const std::string& identifier, HashType hashType, std::size_t specialSlotCount,
                              std::uint64_t codeSlotCount) {
    return kBuiltHeaderSize + identifier.size() + 1 +
           (specialSlotCount + static_cast<std::size_t>(codeSlotCount)) * digestLength(hashType);
}

Bytes buildCodeDirectory(const CodeDirectoryContents& contents) {
    const std::size_t hashSize = digestLength(contents.hashType);
    const std::size_t identifierOffset = kBuiltHeaderSize;
    const std::size_t hashOffset =
        identifierOffset + contents.identifier.size() + 1 + contents.specialSlots.size() * hashSize;
    const std::size_t total = hashOffset + contents.codeSlots.size() * hashSize;
    const bool wideLimit = contents.codeLimit > UINT32_MAX;

    Bytes out;
    out.reserve(total);
    appendBigEndian32(out, blob::kCodeDirectory);
    appendBigEndian32(out, static_cast<std::uint32_t>(total));
    appendBigEndian32(out, directory::kExecutableSegmentVersion);
    appendBigEndian32(out, contents.flags);
    appendBigEndian32(out, static_cast<std::uint32_t>(hashOffset));
    appendBigEndian32(out, static_cast<std::uint32_t>(identifierOffset));
    appendBigEndian32(out, static_cast<std::uint32_t>(contents.specialSlots.size()));
    appendBigEndian32(out, static_cast<std::uint32_t>(contents.codeSlots.size()));
    appendBigEndian32(out, wideLimit ? 0 : static_cast<std::uint32_t>(contents.codeLimit));
    out.push_back(static_cast<std::uint8_t>(hashSize));
    out.push_back(static_cast<std::uint8_t>(contents.hashType));
    out.push_back(0);  // platform
    out.push_back(contents.pageSizeLog2);
    appendBigEndian32(out, 0);  // spare
    appendBigEndian32(out, 0);  // no scatter vector
    appendBigEndian32(out, 0);  // no team identifier: ad-hoc code has no team
    appendBigEndian32(out, 0);  // spare
    appendBigEndian64(out, wideLimit ? contents.codeLimit : 0);
    appendBigEndian64(out, contents.executableSegmentBase);
    appendBigEndian64(out, contents.executableSegmentLimit);
    appendBigEndian64(out, contents.executableSegmentFlags);
    append(out, viewOf(contents.identifier));
    out.push_back(0);
    for (std::size_t index = contents.specialSlots.size(); index-- > 0;) {  // the last slot comes first
        append(out, contents.specialSlots[index]);
    }
    for (const auto& page : contents.codeSlots) {
        append(out, page);
    }
    return out;
}

}  // namespace ns::codesign
