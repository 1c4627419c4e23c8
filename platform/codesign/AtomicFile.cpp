// Atomic replacement through a temporary file in the same folder.
#include "platform/codesign/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/codesign/BinaryFile.hpp"

namespace ns::codesign {

Result<AtomicFileWriter> AtomicFileWriter::create(const std::string& path, mode_t mode) {
    std::string temporary = path + ".cstemp";
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (descriptor < 0) {
        return systemFailure("cannot write " + path);
    }
    return AtomicFileWriter(path, std::move(temporary), descriptor, mode);
}

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : path_(std::move(other.path_)),
      temporary_(std::move(other.temporary_)),
      descriptor_(std::exchange(other.descriptor_, -1)),
      mode_(other.mode_) {}

AtomicFileWriter::~AtomicFileWriter() {
    if (descriptor_ >= 0) {
        ::close(descriptor_);
        ::unlink(temporary_.c_str());
    }
}

Result<void> AtomicFileWriter::writeAt(std::uint64_t offset, ByteView bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t result =
            ::pwrite(descriptor_, bytes.data() + written, bytes.size() - written, static_cast<off_t>(offset + written));
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            return systemFailure("cannot write " + path_);
        }
        written += static_cast<std::size_t>(result);
    }
    return {};
}

Result<void> AtomicFileWriter::commit() {
    if (::fchmod(descriptor_, mode_) != 0 || ::fsync(descriptor_) != 0) {
        return systemFailure("cannot write " + path_);
    }
    ::close(std::exchange(descriptor_, -1));
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        auto failure = systemFailure("cannot replace " + path_);
        ::unlink(temporary_.c_str());
        return failure;
    }
    return {};
}

Result<void> replaceFile(const std::string& path, ByteView bytes, mode_t mode) {
    auto writer = AtomicFileWriter::create(path, mode);
    if (!writer) {
        return writer.failure();
    }
    if (auto written = writer->writeAt(0, bytes); !written) {
        return written;
    }
    return writer->commit();
}

mode_t permissionsOf(const std::string& path, mode_t fallback) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : fallback;
}

}  // namespace ns::codesign
