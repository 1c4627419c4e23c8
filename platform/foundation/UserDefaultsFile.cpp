// The preference store's files: reading the preferences file with a clear
// verdict (missing, read, damaged, or unreadable for now), setting a damaged
// one aside, atomic replacement through a temporary file, removing the
// temporary files a killed process left, and opening the journal and the
// lock file.
#include "platform/foundation/UserDefaultsFile.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/SystemLog.hpp"

namespace ns::defaultsfile {

namespace {

// Most names one second of set-asides may try before giving up.
constexpr int kSetAsideAttempts = 1000;
constexpr int kTemporaryNameAttempts = 100;
constexpr std::size_t kReadChunk = 1 << 16;

Failure systemFailure(const std::string& what) { return fail(what + " (" + std::strerror(errno) + ")"); }

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporaryPrefix(const std::string& path) { return "." + nameOf(path) + ".tmp-"; }

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    return stamp;
}

// The names a damaged file may be set aside as, in the order to try them.
std::string setAsideName(const std::string& path, int attempt) {
    const auto base = path + ".damaged-" + utcStamp();
    return attempt == 1 ? base : base + "-" + std::to_string(attempt);
}

Identity identityFrom(const struct stat& status) {
    return {status.st_dev, status.st_ino, status.st_size,
            static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

Result<void> writeAll(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return systemFailure("cannot write");
        bytes = bytes.subspan(static_cast<std::size_t>(count));
    }
    return {};
}

void syncFolder(const std::string& folder) {
    const FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

// Errors that say writing is refused but reading may still work.
bool refusesWriting(int error) {
    return error == EROFS || error == EACCES || error == EPERM || error == ENOSPC || error == EDQUOT ||
           error == ENOENT || error == ETXTBSY;
}

Loaded unreadable(Loaded loaded, int error) {
    loaded.state = Loaded::State::Unreadable;
    loaded.problem = std::strerror(error);
    return loaded;
}

Loaded damaged(Loaded loaded, std::string problem) {
    loaded.state = Loaded::State::Damaged;
    loaded.problem = std::move(problem);
    return loaded;
}

}  // namespace

Identity identityOf(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? identityFrom(status) : Identity{};
}

Loaded read(const std::string& path) {
    Loaded loaded;
    // Not blocking, so a FIFO in the file's place is looked at, not waited on.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.valid()) return errno == ENOENT ? loaded : unreadable(std::move(loaded), errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return unreadable(std::move(loaded), errno);
    loaded.identity = identityFrom(status);
    if (!S_ISREG(status.st_mode)) return damaged(std::move(loaded), "it is not a regular file");
    if (static_cast<std::uint64_t>(status.st_size) > std::numeric_limits<std::uint32_t>::max())
        return damaged(std::move(loaded), "it is too large to be a property list");

    Data::Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(status.st_size));
    for (;;) {
        const auto used = bytes.size();
        bytes.resize(used + kReadChunk);
        const ssize_t count = ::read(file.get(), bytes.data() + used, kReadChunk);
        bytes.resize(used + static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return unreadable(std::move(loaded), errno);
        if (count == 0) break;
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
            return damaged(std::move(loaded), "it is too large to be a property list");
    }

    Ref<Error> error;
    const auto parsed = PropertyListSerialization::propertyListWithData(
        Data::withBytes(std::move(bytes)), PropertyListMutability::Immutable, nullptr, &error);
    if (const auto values = cast<Dictionary>(parsed)) {
        loaded.state = Loaded::State::Read;
        loaded.values = values->entries();
        return loaded;
    }
    if (parsed) return damaged(std::move(loaded), "it holds no dictionary");
    const auto debug = error ? error->userInfo()->objectForKeyAs<String>(NSDebugDescriptionErrorKey) : nullptr;
    return damaged(std::move(loaded), debug ? utf8(debug) : "it is not a property list");
}

Result<std::string> setAside(const std::string& path) {
    for (int attempt = 1; attempt <= kSetAsideAttempts; ++attempt) {
        const auto candidate = setAsideName(path, attempt);
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, candidate.c_str(), RENAME_NOREPLACE) == 0) return candidate;
        if (errno == EEXIST) continue;
        if (errno != EINVAL && errno != ENOSYS) return systemFailure("cannot rename it");
        // The file system cannot refuse to replace; look before renaming.
        struct stat status {};
        if (::lstat(candidate.c_str(), &status) == 0) continue;
        if (::rename(path.c_str(), candidate.c_str()) == 0) return candidate;
        return systemFailure("cannot rename it");
    }
    return fail("every name to set it aside as is taken");
}

Result<std::string> keepCopy(const std::string& path, std::span<const std::uint8_t> bytes) {
    for (int attempt = 1; attempt <= kSetAsideAttempts; ++attempt) {
        const auto candidate = setAsideName(path, attempt);
        const FileDescriptor copy(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!copy.valid() && errno == EEXIST) continue;
        if (!copy.valid()) return systemFailure("cannot create a copy");
        if (auto written = writeAll(copy.get(), bytes); !written) {
            ::unlink(candidate.c_str());
            return written.failure();
        }
        return candidate;
    }
    return fail("every name to keep a copy as is taken");
}

Result<Identity> replace(const std::string& path, std::span<const std::uint8_t> bytes) {
    const auto folder = folderOf(path);
    std::string temporary;
    FileDescriptor file;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && !file.valid(); ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(randomNumber()));
        temporary = folder + "/" + temporaryPrefix(path) + std::to_string(::getpid()) + "-" + suffix;
        file.reset(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!file.valid() && errno != EEXIST) return systemFailure("cannot create a temporary file");
    }
    if (!file.valid()) return fail("no free name for a temporary file");

    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) ::fchmod(file.get(), status.st_mode & 07777);
    Result<void> written = writeAll(file.get(), bytes);
    if (written && ::fsync(file.get()) != 0) written = systemFailure("cannot sync");
    if (written && ::fstat(file.get(), &status) != 0) written = systemFailure("cannot look at the new file");
    if (written && ::close(file.get()) != 0) written = systemFailure("cannot close");
    (void)file.release();
    if (written && ::rename(temporary.c_str(), path.c_str()) != 0) written = systemFailure("cannot rename");
    if (!written) {
        ::unlink(temporary.c_str());
        return written.failure();
    }
    syncFolder(folder);
    return identityFrom(status);
}

void removeStaleTemporaryFiles(const std::string& path) {
    const auto folder = folderOf(path);
    const auto prefix = temporaryPrefix(path);
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (!name.starts_with(prefix)) continue;
        const auto rest = name.substr(prefix.size());
        pid_t writer = 0;
        const auto parsed = std::from_chars(rest.data(), rest.data() + rest.size(), writer);
        if (parsed.ec != std::errc() || parsed.ptr == rest.data() || writer <= 0) continue;
        const bool gone = writer == ::getpid() || (::kill(writer, 0) != 0 && errno == ESRCH);
        if (gone) ::unlinkat(::dirfd(listing), entry->d_name, 0);
    }
    ::closedir(listing);
}

void makeFolders(const std::string& path) {
    for (auto slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

Opened openDomainFile(const std::string& path, bool writable) {
    Opened opened;
    if (writable) {
        opened.file.reset(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (opened.file.valid()) {
            opened.access = Access::ReadWrite;
            return opened;
        }
        opened.problem = std::strerror(errno);
        if (!refusesWriting(errno)) return opened;
    }
    opened.file.reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (opened.file.valid() || errno == ENOENT) {
        opened.access = Access::ReadOnly;
    } else {
        opened.problem = std::strerror(errno);
    }
    return opened;
}

std::uint64_t randomNumber() {
    std::uint64_t value = 0;
    while (value == 0) {
        if (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
            std::random_device device;
            value = std::uint64_t{device()} << 32 | device();
        }
    }
    return value;
}

void report(const std::string& message) {
    os_log_with_type(OS_LOG_TYPE_ERROR, message.c_str());
    std::fprintf(stderr, "%s\n", message.c_str());
}

}  // namespace ns::defaultsfile
