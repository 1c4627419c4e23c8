// Positional reads of a regular file.
#include "platform/codesign/BinaryFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace ns::codesign {

Failure systemFailure(const std::string& what) { return fail(what + ": " + std::strerror(errno)); }

Result<BinaryFile> BinaryFile::open(const std::string& path) {
    // O_NONBLOCK keeps open() itself from waiting on a FIFO; it has no effect
    // on the regular files we go on to read.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0) {
        return systemFailure("cannot open " + path);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return fail(path + " is not a regular file");
    }
    return BinaryFile(descriptor, static_cast<std::uint64_t>(status.st_size));
}

BinaryFile::BinaryFile(BinaryFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), size_(other.size_) {}

BinaryFile& BinaryFile::operator=(BinaryFile&& other) noexcept {
    if (this != &other) {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
        descriptor_ = std::exchange(other.descriptor_, -1);
        size_ = other.size_;
    }
    return *this;
}

BinaryFile::~BinaryFile() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

Result<void> BinaryFile::readAt(std::uint64_t offset, std::span<std::uint8_t> out) const {
    if (!fitsWithin(offset, out.size(), size_)) {
        return fail("the file ends before byte " + std::to_string(offset + out.size()));
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got =
            ::pread(descriptor_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return systemFailure("cannot read");
        }
        if (got == 0) {
            return fail("the file shrank while it was read");
        }
        done += static_cast<std::size_t>(got);
    }
    return {};
}

Result<Bytes> BinaryFile::read(std::uint64_t offset, std::uint64_t length) const {
    if (!fitsWithin(offset, length, size_)) {
        return fail("the file ends before byte " + std::to_string(offset + length));
    }
    Bytes bytes(static_cast<std::size_t>(length));
    if (auto done = readAt(offset, bytes); !done) {
        return done.failure();
    }
    return bytes;
}

Result<Bytes> readWholeFile(const std::string& path, std::uint64_t limit) {
    auto file = BinaryFile::open(path);
    if (!file) {
        return file.failure();
    }
    if (file->size() > limit) {
        return fail(path + " is larger than " + std::to_string(limit) + " bytes");
    }
    return file->read(0, file->size());
}

}  // namespace ns::codesign
