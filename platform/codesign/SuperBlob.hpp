// The embedded signature: a super blob whose index names typed blobs (code
// directories, requirements, entitlements, the CMS signature). Parsing checks
// that every blob lies inside the super blob and that no slot appears twice.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"

namespace ns::codesign {

namespace blob {
inline constexpr std::uint32_t kEmbeddedSignature = 0xfade0cc0;
inline constexpr std::uint32_t kCodeDirectory = 0xfade0c02;
inline constexpr std::uint32_t kRequirementSet = 0xfade0c01;
inline constexpr std::uint32_t kRequirement = 0xfade0c00;
inline constexpr std::uint32_t kEntitlements = 0xfade7171;
inline constexpr std::uint32_t kDerEntitlements = 0xfade7172;
inline constexpr std::uint32_t kWrapper = 0xfade0b01;  // carries the CMS signature
inline constexpr std::size_t kHeaderSize = 8;          // magic and length
}  // namespace blob

// Slot numbers of the super blob index. The first five are also the special
// slots of a code directory, counted backwards from its page hashes.
namespace slot {
inline constexpr std::uint32_t kCodeDirectory = 0;
inline constexpr std::uint32_t kInfoPlist = 1;
inline constexpr std::uint32_t kRequirements = 2;
inline constexpr std::uint32_t kResourceDirectory = 3;
inline constexpr std::uint32_t kTopDirectory = 4;
inline constexpr std::uint32_t kEntitlements = 5;
inline constexpr std::uint32_t kRepresentationSpecific = 6;
inline constexpr std::uint32_t kDerEntitlements = 7;
inline constexpr std::uint32_t kFirstAlternateCodeDirectory = 0x1000;
inline constexpr std::uint32_t kAlternateCodeDirectoryLimit = 0x1005;
inline constexpr std::uint32_t kSignature = 0x10000;
}  // namespace slot

struct BlobEntry {
    std::uint32_t type = 0;
    std::uint32_t magic = 0;
    ByteView bytes;  // the whole blob, header included
};

struct SuperBlob {
    std::vector<BlobEntry> entries;

    const BlobEntry* find(std::uint32_t type) const;
    // The primary code directory first, then the alternates in slot order.
    std::vector<const BlobEntry*> codeDirectories() const;
};

// The blob at the start of bytes: its magic must be expectedMagic and its
// length must fit the bytes given.
Result<ByteView> readBlob(ByteView bytes, std::uint32_t expectedMagic);
// The signature area of an image (LC_CODE_SIGNATURE's range) as a super blob.
Result<SuperBlob> parseSuperBlob(ByteView signatureArea);

// Builds a super blob from (slot type, blob bytes) pairs in the given order.
Bytes buildSuperBlob(const std::vector<std::pair<std::uint32_t, Bytes>>& blobs);
// Wraps a payload in a blob header with the given magic.
Bytes makeBlob(std::uint32_t magic, ByteView payload);

}  // namespace ns::codesign
