// File handles over open descriptors: chunked reads to the end, whole writes,
// seeking and truncating, with interrupted calls retried.
#include "platform/foundation/FileHandle.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace ns {

namespace {

// The read buffer starts at this size and grows by doubling, by at most the
// largest step at a time.
constexpr std::size_t kFirstReadSize = 64 * 1024;
constexpr std::size_t kLargestReadSize = 16 * 1024 * 1024;

[[noreturn]] void raiseOperationFailure(const char* operation, int error) {
    Exception::raise(NSFileHandleOperationException,
                     std::string("-[NSFileHandle ") + operation + "]: " + std::strerror(error));
}

Ref<FileHandle> openHandle(const Ref<String>& path, int flags) {
    const auto representation = fileSystemRepresentation(path);
    if (!representation) return nullptr;
    const int descriptor = ::open(representation->c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    return std::make_shared<FileHandle>(descriptor);
}

}  // namespace

FileHandle::FileHandle(int descriptor) : descriptor_(descriptor) {}

FileHandle::~FileHandle() { closeFile(); }

Ref<FileHandle> FileHandle::fileHandleForReadingAtPath(const Ref<String>& path) { return openHandle(path, O_RDONLY); }

Ref<FileHandle> FileHandle::fileHandleForWritingAtPath(const Ref<String>& path) { return openHandle(path, O_WRONLY); }

Ref<FileHandle> FileHandle::fileHandleForUpdatingAtPath(const Ref<String>& path) { return openHandle(path, O_RDWR); }

Ref<FileHandle> FileHandle::fileHandleForUpdatingURL(const Ref<URL>& url) {
    if (!url || !url->isFileURL()) return nullptr;
    return fileHandleForUpdatingAtPath(url->path());
}

Ref<Data> FileHandle::readDataToEndOfFile() {
    return readUpTo(std::numeric_limits<std::size_t>::max(), "readDataToEndOfFile");
}

Ref<Data> FileHandle::readDataOfLength(std::size_t length) { return readUpTo(length, "readDataOfLength:"); }

Ref<Data> FileHandle::readUpTo(std::size_t limit, const char* operation) {
    // The buffer doubles when it is full, and each read takes whatever fits,
    // so a pipe that hands over a little at a time costs no extra copying.
    Data::Bytes buffer;
    std::size_t filled = 0;
    while (filled < limit) {
        if (filled == buffer.size())
            buffer.resize(filled + std::min(limit - filled, std::clamp(filled, kFirstReadSize, kLargestReadSize)));
        const ssize_t count = ::read(descriptor_, buffer.data() + filled, buffer.size() - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) raiseOperationFailure(operation, errno);
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    buffer.resize(filled);
    return Data::withBytes(std::move(buffer));
}

void FileHandle::writeData(const Ref<Data>& data) {
    if (!data) Exception::raise(NSInvalidArgumentException, "-[NSFileHandle writeData:]: nil data");
    const std::uint8_t* next = data->bytes();
    std::size_t remaining = data->length();
    if (descriptor_ < 0) raiseOperationFailure("writeData:", EBADF);
    while (remaining > 0) {
        const ssize_t count = ::write(descriptor_, next, remaining);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) raiseOperationFailure("writeData:", errno);
        next += count;
        remaining -= static_cast<std::size_t>(count);
    }
}

std::uint64_t FileHandle::offsetInFile() const {
    const off_t offset = ::lseek(descriptor_, 0, SEEK_CUR);
    if (offset < 0) raiseOperationFailure("offsetInFile", errno);
    return static_cast<std::uint64_t>(offset);
}

std::uint64_t FileHandle::seekToEndOfFile() {
    const off_t offset = ::lseek(descriptor_, 0, SEEK_END);
    if (offset < 0) raiseOperationFailure("seekToEndOfFile", errno);
    return static_cast<std::uint64_t>(offset);
}

void FileHandle::seekToFileOffset(std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        raiseOperationFailure("seekToFileOffset:", EINVAL);
    if (::lseek(descriptor_, static_cast<off_t>(offset), SEEK_SET) < 0)
        raiseOperationFailure("seekToFileOffset:", errno);
}

void FileHandle::truncateFileAtOffset(std::uint64_t offset) {
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        raiseOperationFailure("truncateFileAtOffset:", EINVAL);
    if (::ftruncate(descriptor_, static_cast<off_t>(offset)) != 0)
        raiseOperationFailure("truncateFileAtOffset:", errno);
    // The platform leaves the position at the new end.
    seekToFileOffset(offset);
}

void FileHandle::synchronizeFile() {
    if (::fsync(descriptor_) != 0) raiseOperationFailure("synchronizeFile", errno);
}

void FileHandle::closeFile() {
    if (descriptor_ < 0) return;
    // Linux releases the descriptor even when close reports EINTR, so it is
    // never retried: the number may already belong to another thread's file.
    ::close(descriptor_);
    descriptor_ = -1;
}

std::string_view FileHandle::className() const { return "NSFileHandle"; }

}  // namespace ns
