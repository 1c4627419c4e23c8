// Read-only access to a regular file by offset. Parsers read only the bounded
// pieces they need (headers, load commands, the signature) and the page hasher
// streams the rest, so a large or hostile file never becomes one large buffer.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/Result.hpp"
#include "platform/codesign/Bytes.hpp"

namespace ns::codesign {

class BinaryFile {
public:
    // Opens a regular file (following links); a failure for anything else, so
    // a FIFO or a device cannot block the reader.
    static Result<BinaryFile> open(const std::string& path);

    BinaryFile(BinaryFile&& other) noexcept;
    BinaryFile& operator=(BinaryFile&& other) noexcept;
    BinaryFile(const BinaryFile&) = delete;
    BinaryFile& operator=(const BinaryFile&) = delete;
    ~BinaryFile();

    std::uint64_t size() const { return size_; }
    // Fills out exactly from offset; fails when the file ends early or cannot be read.
    Result<void> readAt(std::uint64_t offset, std::span<std::uint8_t> out) const;
    // length bytes from offset; fails when they are not all in the file.
    Result<Bytes> read(std::uint64_t offset, std::uint64_t length) const;

private:
    BinaryFile(int descriptor, std::uint64_t size) : descriptor_(descriptor), size_(size) {}

    int descriptor_ = -1;
    std::uint64_t size_ = 0;
};

// The whole content of a regular file of at most limit bytes.
Result<Bytes> readWholeFile(const std::string& path, std::uint64_t limit);

// The reason an operating-system call failed, from errno.
Failure systemFailure(const std::string& what);

}  // namespace ns::codesign
