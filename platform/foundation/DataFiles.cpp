// Whole-file reads and writes of byte data. Reads follow links and, for
// outside input, refuse anything but a regular file without blocking; a read
// whole goes straight into a buffer of the file's size, a read in pieces
// through one small buffer. Atomic writes go through a synced temporary file
// in the same folder that is renamed over the target, so readers see the old
// bytes or the new ones.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/FileDescriptor.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/LongPaths.hpp"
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
// A buffer this large (always a mapping of its own in the allocator) is
// backed before the read in one call, with huge pages where the system has
// them, rather than a page at a time while the read copies: measured, a
// file of 256 MiB reads in half the time. Smaller ones gain nothing.
constexpr std::size_t kPrefaultedBuffer = std::size_t{32} << 20;
// Room for the temporary name's suffix within a file-name limit of 255.
constexpr std::size_t kLongestTemporaryStem = 200;

// The file-system form of a path; absent when it cannot name a file.
std::optional<std::string> fileSystemPath(const Ref<String>& path) {
    if (!path || path->isEmpty()) return std::nullopt;
    return fileSystemRepresentation(path);
}

// Writes go to paths the system takes whole: a temporary file of a longer
// path could be created but never renamed or removed.
int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

std::string reasonOf(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

struct OpenFile {
    FileDescriptor fd;
    struct stat status;
};

// The file at path, opened for reading with links followed. A folder is
// refused; with RegularFileOnly, so is anything but a regular file.
Result<OpenFile> openForReading(const Ref<String>& path, FileReading reading) {
    const auto file = fileSystemPath(path);
    if (!file) return fail("the path names no file");
    const bool regularOnly = reading == FileReading::RegularFileOnly;
    // Looking first means a device or FIFO is never even opened; looking
    // again at the open file catches a swap between the two.
    struct stat status {};
    if (regularOnly && statPath(*file, status, 0) != 0) return fail(reasonOf("cannot examine the file", errno));
    if (regularOnly && !S_ISREG(status.st_mode)) return fail("not a regular file");
    int opened;
    do opened = openPath(*file, O_RDONLY | O_NOCTTY | (regularOnly ? O_NONBLOCK : 0));
    while (opened < 0 && errno == EINTR);
    FileDescriptor fd(opened);
    if (!fd.valid()) return fail(reasonOf("cannot open the file", errno));
    if (::fstat(fd.get(), &status) != 0) return fail(reasonOf("cannot examine the file", errno));
    if (S_ISDIR(status.st_mode)) return fail("the path names a folder");
    if (regularOnly && !S_ISREG(status.st_mode)) return fail("not a regular file");
    return OpenFile{std::move(fd), status};
}

// Reads as much as fits at bytes, retrying interrupted reads; the count, 0
// at the end, or -1 with errno set.
ssize_t readSome(int fd, std::uint8_t* bytes, std::size_t room) {
    ssize_t count;
    do count = ::read(fd, bytes, room);
    while (count < 0 && errno == EINTR);
    return count;
}

// Backs the whole reserved buffer with memory now, in one call.
void prefault(Data::Bytes& bytes) {
    if (bytes.capacity() < kPrefaultedBuffer) return;
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data());
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + bytes.capacity()) & ~(page - 1);
    // Advice only: where the system takes neither, the pages come as the
    // read touches them, as they always did.
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}

// Everything from the descriptor's position to the end, at most largest
// bytes of it.
Result<Data::Bytes> readToEnd(int fd, off_t recordedSize, std::size_t largest) {
    const std::size_t expected = std::min<std::size_t>(static_cast<std::size_t>(std::max<off_t>(recordedSize, 0)),
                                                       std::min(kLargestFirstBuffer, largest));
    Data::Bytes bytes;
    bytes.reserve(expected + 1);
    prefault(bytes);
    // One byte of room beyond the recorded size sees the end without
    // growing the buffer, or sees that the file has grown.
    bytes.resize(expected + 1);
    std::size_t used = 0;
    for (;;) {
        if (used > largest) return fail("longer than " + std::to_string(largest) + " bytes");
        if (used == bytes.size()) bytes.resize(bytes.size() + std::max(kReadChunk, bytes.size() / 2));
        const ssize_t count = readSome(fd, bytes.data() + used, bytes.size() - used);
        if (count < 0) return fail(reasonOf("cannot read the file", errno));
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
    FileDescriptor fd(openRetrying(folder, O_RDONLY | O_DIRECTORY));
    if (fd.valid()) ::fsync(fd.get());
}

bool writeAtomically(const std::string& path, std::string_view bytes) {
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryPath(path);
        fd = openRetrying(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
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
    FileDescriptor file(openRetrying(path, O_WRONLY | O_CREAT | O_TRUNC, 0666));
    if (!file.valid()) return false;
    const bool written = writeAll(file.get(), bytes);
    return file.close() && written;
}

}  // namespace

Ref<Data> Data::dataWithContentsOfFile(const Ref<String>& path, FileReading reading, std::size_t largestLength) {
    auto file = openForReading(path, reading);
    if (!file) return nullptr;
    if (S_ISREG(file->status.st_mode) && static_cast<std::uint64_t>(file->status.st_size) > largestLength)
        return nullptr;
    try {
        auto bytes = readToEnd(file->fd.get(), S_ISREG(file->status.st_mode) ? file->status.st_size : 0, largestLength);
        return bytes ? withBytes(std::move(*bytes)) : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;  // more than memory can hold cannot be read whole
    }
}

Ref<Data> Data::dataWithContentsOfURL(const Ref<URL>& url, FileReading reading, std::size_t largestLength) {
    if (!url || !url->isFileURL()) return nullptr;
    return dataWithContentsOfFile(url->path(), reading, largestLength);
}

Result<void> readFileInPieces(const Ref<String>& path, FileReading reading,
                              const std::function<void(std::span<const std::uint8_t>)>& consume) {
    auto file = openForReading(path, reading);
    if (!file) return file.failure();
    ::posix_fadvise(file->fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // 64 KiB measured fastest: it stays in the processor's cache between
    // the read that fills it and the work that consumes it.
    const auto piece = std::make_unique_for_overwrite<std::uint8_t[]>(kReadChunk);
    for (;;) {
        const ssize_t count = readSome(file->fd.get(), piece.get(), kReadChunk);
        if (count < 0) return fail(reasonOf("cannot read the file", errno));
        if (count == 0) return Result<void>::success();
        consume(std::span<const std::uint8_t>(piece.get(), static_cast<std::size_t>(count)));
    }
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
