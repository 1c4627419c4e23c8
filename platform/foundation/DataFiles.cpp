// Whole-file reads and writes of byte data. Reads follow links and, for
// outside input, refuse anything but a regular file without blocking; atomic
// writes go through a synced temporary file in the same folder that is
// renamed over the target, so readers see the old bytes or the new ones.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace ns {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
// The recorded size only sizes the first buffer, and never beyond this:
// files in /proc record 0, a file can change while it is read, and a sparse
// file can record far more than it will ever be worth reading at once. A
// whole ordinary file fits, so it is read without growing the buffer.
constexpr std::size_t kLargestFirstBuffer = std::size_t{1} << 30;
// Room for the temporary name's suffix within a file-name limit of 255.
constexpr std::size_t kLongestTemporaryStem = 200;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }
    bool valid() const noexcept { return fd_ >= 0; }
    // Closes now, reporting whether the close (and the writes it completes) worked.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// The file-system form of a path; absent when it cannot name a file.
std::optional<std::string> fileSystemPath(const Ref<String>& path) {
    if (!path || path->isEmpty()) return std::nullopt;
    auto bytes = path->UTF8String();
    if (bytes.find('\0') != std::string::npos) return std::nullopt;
    return bytes;
}

int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do fd = ::open(path.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

std::optional<Data::Bytes> readToEnd(int fd, off_t recordedSize) {
    Data::Bytes bytes(
        std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(recordedSize, 0)), kLargestFirstBuffer) + 1);
    std::size_t used = 0;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() + std::max(kReadChunk, bytes.size() / 2));
        const ssize_t count = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        used += static_cast<std::size_t>(count);
    }
    bytes.resize(used);
    if (bytes.capacity() > used + kReadChunk) bytes.shrink_to_fit();
    return bytes;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name no other writer uses: the process, a counter and the time.
std::string temporaryPath(const std::string& path) {
    static std::atomic<unsigned long> counter{0};
    const auto slash = path.rfind('/');
    const auto folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const auto stem = path.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, kLongestTemporaryStem);
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    return folder + "." + stem + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
           std::to_string(now % 1000000007);
}

// Makes a rename in folder durable.
void syncFolder(const std::string& folder) {
    FileDescriptor fd(openRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

bool writeAtomically(const std::string& path, std::string_view bytes) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryPath(path);
        fd = openRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return false;
    }
    FileDescriptor file(fd);
    if (!file.valid()) return false;
    // The replacement keeps the permissions of the file it replaces.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(file.get(), existing.st_mode & 07777);
    bool written = writeAll(file.get(), bytes) && ::fsync(file.get()) == 0;
    written = file.close() && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(folderOf(path));
    return true;
}

bool writeInPlace(const std::string& path, std::string_view bytes) {
    FileDescriptor file(openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.valid()) return false;
    const bool written = writeAll(file.get(), bytes);
    return file.close() && written;
}

}  // namespace

Ref<Data> Data::dataWithContentsOfFile(const Ref<String>& path, FileReading reading) {
    const auto file = fileSystemPath(path);
    if (!file) return nullptr;
    const bool regularOnly = reading == FileReading::RegularFileOnly;
    // Looking first means a device or FIFO is never even opened; looking
    // again at the open file catches a swap between the two.
    struct stat status {};
    if (regularOnly && (::stat(file->c_str(), &status) != 0 || !S_ISREG(status.st_mode))) return nullptr;
    const FileDescriptor fd(openRetrying(*file, O_RDONLY | O_CLOEXEC | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0)));
    if (!fd.valid() || ::fstat(fd.get(), &status) != 0) return nullptr;
    if (S_ISDIR(status.st_mode) || (regularOnly && !S_ISREG(status.st_mode))) return nullptr;
    auto bytes = readToEnd(fd.get(), S_ISREG(status.st_mode) ? status.st_size : 0);
    return bytes ? withBytes(std::move(*bytes)) : nullptr;
}

Ref<Data> Data::dataWithContentsOfURL(const Ref<URL>& url, FileReading reading) {
    if (!url || !url->isFileURL()) return nullptr;
    return dataWithContentsOfFile(url->path(), reading);
}

bool Data::writeToFile(const Ref<String>& path, bool atomically) const {
    const auto file = fileSystemPath(path);
    if (!file) return false;
    return atomically ? writeAtomically(*file, view()) : writeInPlace(*file, view());
}

bool Data::writeToURL(const Ref<URL>& url, bool atomically) const {
    if (!url || !url->isFileURL()) return false;
    return writeToFile(url->path(), atomically);
}

}  // namespace ns
