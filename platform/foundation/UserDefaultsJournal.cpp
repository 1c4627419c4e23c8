// The journal file: framing records with their checks, writing them into
// reserved room, scanning, and emptying after a fold.
#include "platform/foundation/UserDefaultsJournal.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/foundation/UserDefaultsFile.hpp"

namespace ns {

namespace {

constexpr std::string_view kMagic = "defjrnl1";
constexpr std::uint32_t kMarker = 0xD3C0A1E5;
constexpr std::size_t kFrameSize = 16;
// The file grows by a quarter of its size, and at least this much.
constexpr std::uint64_t kSmallestChunk = 64 * 1024;

Failure systemFailure(const char* what) { return fail(std::string(what) + ": " + std::strerror(errno)); }

std::uint32_t crc(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t sum = ::crc32(0, nullptr, 0);
    // zlib takes lengths as unsigned int; payloads stay far below its limit.
    return static_cast<std::uint32_t>(::crc32(sum, bytes, static_cast<unsigned>(length)));
}

void putLittleEndian(std::uint8_t* at, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint64_t getLittleEndian(const std::uint8_t* at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value |= std::uint64_t{at[i]} << (8 * i);
    return value;
}

// The length of the record whose frame starts at bytes, when the frame and
// the payload check out and all of it lies within size bytes; 0 otherwise.
std::size_t wholeRecordAt(const std::uint8_t* bytes, std::size_t size) {
    if (size < kFrameSize || getLittleEndian(bytes, 4) != kMarker) return 0;
    if (getLittleEndian(bytes + 12, 4) != crc(bytes, 12)) return 0;
    const auto length = static_cast<std::size_t>(getLittleEndian(bytes + 4, 4));
    if (length == 0 || length > size - kFrameSize) return 0;
    if (getLittleEndian(bytes + 8, 4) != crc(bytes + kFrameSize, length)) return 0;
    return kFrameSize + length;
}

// Up to length bytes from offset on; fewer where the file ends sooner.
Result<std::size_t> readUpTo(int fd, std::uint8_t* into, std::size_t length, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t count = ::pread(fd, into + done, length - done, static_cast<off_t>(offset + done));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return systemFailure("cannot read the journal");
        if (count == 0) break;
        done += static_cast<std::size_t>(count);
    }
    return done;
}

Result<void> readAt(int fd, std::uint8_t* into, std::size_t length, std::uint64_t offset) {
    const auto done = readUpTo(fd, into, length, offset);
    if (!done) return done.failure();
    if (*done < length) return fail("the journal ended early");
    return {};
}

}  // namespace

Result<std::uint64_t> DefaultsJournal::size() const {
    struct stat status {};
    if (::fstat(file_.get(), &status) != 0) return systemFailure("cannot look at the journal");
    return static_cast<std::uint64_t>(status.st_size);
}

Result<std::uint64_t> DefaultsJournal::identity() const {
    std::uint8_t header[kHeaderSize];
    if (auto read = readAt(file_.get(), header, sizeof header, 0); !read) return read.failure();
    if (std::memcmp(header, kMagic.data(), kMagic.size()) != 0) return fail("the journal has a foreign header");
    return getLittleEndian(header + kMagic.size(), 8);
}

Result<Data::Bytes> DefaultsJournal::contents() const {
    auto size = this->size();
    if (!size) return size.failure();
    Data::Bytes bytes(static_cast<std::size_t>(*size));
    if (auto read = readAt(file_.get(), bytes.data(), bytes.size(), 0); !read) return read.failure();
    return bytes;
}

std::uint64_t DefaultsJournal::recordSize(std::string_view payload) { return kFrameSize + payload.size(); }

void DefaultsJournal::growTo(std::uint64_t end) {
    if (end <= allocated_ || !allocates_) return;
    if (const auto size = this->size(); size && *size >= end) {
        allocated_ = *size;
        return;
    }
    // Never smaller, so processes growing it at once cannot undo each
    // other. Where the file system cannot allocate ahead, the write itself
    // makes the file larger.
    const auto target = end + std::max(kSmallestChunk, end / 4);
    if (::fallocate(file_.get(), 0, 0, static_cast<off_t>(target)) == 0) {
        allocated_ = target;
    } else if (errno == EOPNOTSUPP) {
        allocates_ = false;
    }
}

Result<void> DefaultsJournal::write(std::string_view payload, std::uint64_t offset) {
    std::string record(kFrameSize, '\0');
    record.append(payload);
    auto* bytes = reinterpret_cast<std::uint8_t*>(record.data());
    putLittleEndian(bytes, kMarker, 4);
    putLittleEndian(bytes + 4, payload.size(), 4);
    putLittleEndian(bytes + 8, crc(bytes + kFrameSize, payload.size()), 4);
    putLittleEndian(bytes + 12, crc(bytes, 12), 4);
    growTo(offset + record.size());
    // One write, never continued: a record is whole or fails its checks. A
    // short write leaves a damaged record that scans made alone skip.
    ssize_t written = 0;
    do {
        written = ::pwrite(file_.get(), record.data(), record.size(), static_cast<off_t>(offset));
    } while (written < 0 && errno == EINTR);
    if (written < 0) return systemFailure("cannot write to the journal");
    if (static_cast<std::size_t>(written) != record.size()) {
        // The write that would say why is never made; a full disk is the
        // usual reason.
        struct statvfs disk {};
        if (::fstatvfs(file_.get(), &disk) == 0 && disk.f_bavail == 0) {
            errno = ENOSPC;
            return systemFailure("cannot write to the journal");
        }
        return fail("the journal took only part of a record");
    }
    return {};
}

Result<DefaultsJournal::Scan> DefaultsJournal::scan(std::uint64_t from, std::uint64_t to, bool skipGaps) const {
    Scan scan;
    scan.end = from;
    if (to <= from) return scan;
    // The end may lie beyond the file: room reserved and not written yet.
    scan.bytes.resize(static_cast<std::size_t>(to - from));
    const auto read = readUpTo(file_.get(), scan.bytes.data(), scan.bytes.size(), from);
    if (!read) return read.failure();
    scan.bytes.resize(*read);

    const std::uint8_t* bytes = scan.bytes.data();
    const std::size_t total = scan.bytes.size();
    std::size_t at = 0;
    while (at < total) {
        auto length = wholeRecordAt(bytes + at, total - at);
        if (length == 0 && !skipGaps) break;
        if (length == 0) {
            const std::uint8_t* next = bytes + at + 1;
            const std::uint8_t* const last = bytes + total;
            while ((next = static_cast<const std::uint8_t*>(std::memchr(next, kMarker & 0xFF, last - next)))) {
                if ((length = wholeRecordAt(next, static_cast<std::size_t>(last - next))) != 0) break;
                ++next;
            }
            if (length == 0) break;
            at = static_cast<std::size_t>(next - bytes);
        }
        scan.found.emplace_back(at + kFrameSize, length - kFrameSize);
        at += length;
        scan.end = from + at;
    }
    return scan;
}

Result<std::uint64_t> DefaultsJournal::reset() {
    const auto identity = defaultsfile::randomNumber();
    std::uint8_t header[kHeaderSize];
    std::memcpy(header, kMagic.data(), kMagic.size());
    putLittleEndian(header + kMagic.size(), identity, 8);
    // Emptied first: a header then never stands before records of another
    // journal.
    if (::ftruncate(file_.get(), 0) != 0) return systemFailure("cannot empty the journal");
    allocated_ = 0;
    if (::pwrite(file_.get(), header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return systemFailure("cannot write the journal's header");
    if (auto synced = sync(); !synced) return synced.failure();
    return identity;
}

Result<void> DefaultsJournal::cut(std::uint64_t end) {
    if (::ftruncate(file_.get(), static_cast<off_t>(end)) != 0) return systemFailure("cannot cut the journal");
    allocated_ = end;
    return {};
}

Result<void> DefaultsJournal::sync() {
    if (::fdatasync(file_.get()) != 0) return systemFailure("cannot sync the journal");
    return {};
}

}  // namespace ns
