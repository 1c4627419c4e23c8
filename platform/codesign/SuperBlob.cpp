// Reading and writing the embedded-signature super blob.
#include "platform/codesign/SuperBlob.hpp"

#include <algorithm>

namespace ns::codesign {

namespace {
constexpr std::size_t kSuperBlobHeaderSize = 12;  // magic, length, count
constexpr std::size_t kIndexEntrySize = 8;        // type, offset
}  // namespace

const BlobEntry* SuperBlob::find(std::uint32_t type) const {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const BlobEntry& entry) { return entry.type == type; });
    return found == entries.end() ? nullptr : &*found;
}

std::vector<const BlobEntry*> SuperBlob::codeDirectories() const {
    std::vector<const BlobEntry*> directories;
    if (const auto* primary = find(slot::kCodeDirectory)) {
        directories.push_back(primary);
    }
    for (std::uint32_t type = slot::kFirstAlternateCodeDirectory; type < slot::kAlternateCodeDirectoryLimit; ++type) {
        if (const auto* alternate = find(type)) {
            directories.push_back(alternate);
        }
    }
    return directories;
}

Result<ByteView> readBlob(ByteView bytes, std::uint32_t expectedMagic) {
    const ByteReader reader(bytes);
    const auto magic = reader.u32(0);
    const auto length = reader.u32(4);
    if (!magic || *magic != expectedMagic) {
        return fail("a blob does not have the magic number expected");
    }
    if (!length || *length < blob::kHeaderSize || *length > bytes.size()) {
        return fail("a blob's length does not fit where it lies");
    }
    return bytes.first(*length);
}

Result<SuperBlob> parseSuperBlob(ByteView signatureArea) {
    const auto whole = readBlob(signatureArea, blob::kEmbeddedSignature);
    if (!whole) {
        return whole.failure();
    }
    const ByteReader reader(*whole);
    const auto count = reader.u32(8);
    if (!count || *count > (whole->size() - std::min(whole->size(), kSuperBlobHeaderSize)) / kIndexEntrySize) {
        return fail("the signature's index does not fit in it");
    }
    SuperBlob superBlob;
    for (std::uint32_t index = 0; index < *count; ++index) {
        const std::size_t at = kSuperBlobHeaderSize + index * kIndexEntrySize;
        const auto type = reader.u32(at);
        const auto offset = reader.u32(at + 4);
        if (!type || !offset || *offset < kSuperBlobHeaderSize + *count * kIndexEntrySize || superBlob.find(*type)) {
            return fail("the signature's index is malformed");
        }
        const auto rest = reader.sub(*offset, whole->size() - std::min<std::size_t>(*offset, whole->size()));
        const auto magic = rest ? ByteReader(*rest).u32(0) : std::nullopt;
        if (!magic) {
            return fail("the signature's index points outside it");
        }
        const auto bytes = readBlob(*rest, *magic);
        if (!bytes) {
            return bytes.failure();
        }
        superBlob.entries.push_back(BlobEntry{*type, *magic, *bytes});
    }
    return superBlob;
}

Bytes makeBlob(std::uint32_t magic, ByteView payload) {
    Bytes out;
    out.reserve(blob::kHeaderSize + payload.size());
    appendBigEndian32(out, magic);
    appendBigEndian32(out, static_cast<std::uint32_t>(blob::kHeaderSize + payload.size()));
    append(out, payload);
    return out;
}

Bytes buildSuperBlob(const std::vector<std::pair<std::uint32_t, Bytes>>& blobs) {
    std::size_t total = kSuperBlobHeaderSize + blobs.size() * kIndexEntrySize;
    for (const auto& [type, bytes] : blobs) {
        total += bytes.size();
    }
    Bytes out;
    out.reserve(total);
    appendBigEndian32(out, blob::kEmbeddedSignature);
    appendBigEndian32(out, static_cast<std::uint32_t>(total));
    appendBigEndian32(out, static_cast<std::uint32_t>(blobs.size()));
    std::size_t offset = kSuperBlobHeaderSize + blobs.size() * kIndexEntrySize;
    for (const auto& [type, bytes] : blobs) {
        appendBigEndian32(out, type);
        appendBigEndian32(out, static_cast<std::uint32_t>(offset));
        offset += bytes.size();
    }
    for (const auto& [type, bytes] : blobs) {
        append(out, bytes);
    }
    return out;
}

}  // namespace ns::codesign
