// Hashing files through a fixed buffer.
#include "platform/codesign/FileDigest.hpp"

#include <vector>

#include "platform/codesign/BinaryFile.hpp"

namespace ns::codesign {

namespace {

constexpr std::size_t kBufferSize = 1u << 20;

template <class Consume>
Result<void> readInChunks(const std::string& path, Consume consume) {
    const auto file = BinaryFile::open(path);
    if (!file) {
        return file.failure();
    }
    std::vector<std::uint8_t> buffer(std::min<std::uint64_t>(kBufferSize, file->size()));
    for (std::uint64_t offset = 0; offset < file->size();) {
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), file->size() - offset));
        const std::span<std::uint8_t> chunk(buffer.data(), length);
        if (auto read = file->readAt(offset, chunk); !read) {
            return read;
        }
        consume(ByteView(chunk));
        offset += length;
    }
    return {};
}

}  // namespace

Result<Bytes> digestFile(const std::string& path, HashType type) {
    Hasher hasher(type);
    if (auto read = readInChunks(path, [&](ByteView chunk) { hasher.update(chunk); }); !read) {
        return read.failure();
    }
    return hasher.finish();
}

Result<ResourceDigests> resourceDigests(const std::string& path) {
    Hasher sha1(HashType::Sha1);
    Hasher sha256(HashType::Sha256);
    auto read = readInChunks(path, [&](ByteView chunk) {
        sha1.update(chunk);
        sha256.update(chunk);
    });
    if (!read) {
        return read.failure();
    }
    return ResourceDigests{sha1.finish(), sha256.finish()};
}

}  // namespace ns::codesign
