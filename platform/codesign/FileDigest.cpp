// Hashing files through a fixed buffer.
#include "platform/codesign/FileDigest.hpp"

#include <vector>

#include "platform/codesign/BinaryFile.hpp"

namespace ns::codesign {

namespace {

constexpr std::size_t kBufferSize = 1u << 20;

template <class Consume>
bool readInChunks(const std::string& path, Consume consume) {
    const auto file = BinaryFile::open(path);
    if (!file) {
        return false;
    }
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(kBufferSize, file->size()));
    for (std::uint64_t offset = 0; offset < file->size();) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), file->size() - offset));
        const std::span<std::uint8_t> chunk(buffer.data(), length);
        if (!file->readAt(offset, chunk)) {
            return false;
        }
        consume(ByteView(chunk));
        offset += length;
    }
    return true;
}

}  // namespace

std::optional<Bytes> digestFile(const std::string& path, HashType type) {
    Hasher hasher(type);
    if (!readInChunks(path, [&](ByteView chunk) { hasher.update(chunk); })) {
        return std::nullopt;
    }
    return hasher.finish();
}

std::optional<ResourceDigests> resourceDigests(const std::string& path) {
    Hasher sha1(HashType::Sha1);
    Hasher sha256(HashType::Sha256);
    if (!readInChunks(path, [&](ByteView chunk) {
            sha1.update(chunk);
            sha256.update(chunk);
        })) {
        return std::nullopt;
    }
    return ResourceDigests{sha1.finish(), sha256.finish()};
}

}  // namespace ns::codesign
