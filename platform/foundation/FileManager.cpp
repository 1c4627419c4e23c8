// The file manager over the POSIX file calls. Entries are examined without
// following a final link unless an operation says otherwise; paths longer
// than PATH_MAX are looked up a piece at a time for the listings and the
// attributes; every descriptor is opened close-on-exec, so child processes
// never inherit one.
#include "platform/foundation/FileManager.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/FileSystemNames.hpp"
#include "platform/foundation/FileTreeWalk.hpp"
#include "platform/foundation/LongPaths.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace ns {

namespace {

// Whether a failure happened while looking at an item or while changing the
// file system: the platform reports the two with different codes.
enum class Access { Reading, Writing };

// A link target longer than this is refused rather than read.
constexpr std::size_t kLongestLinkTarget = 1 << 20;

long cocoaCode(int posixCode, Access access) {
    if (access == Access::Reading) {
        switch (posixCode) {
            case ENOENT: return NSFileReadNoSuchFileError;
            case EACCES:
            case EPERM: return NSFileReadNoPermissionError;
            case ENAMETOOLONG: return NSFileReadInvalidFileNameError;
            default: return NSFileReadUnknownError;
        }
    }
    switch (posixCode) {
        case ENOENT: return NSFileNoSuchFileError;
        case EACCES:
        case EPERM: return NSFileWriteNoPermissionError;
        case EEXIST: return NSFileWriteFileExistsError;
        case ENAMETOOLONG: return NSFileWriteInvalidFileNameError;
        case ENOSPC:
        case EDQUOT: return NSFileWriteOutOfSpaceError;
        case EROFS: return NSFileWriteVolumeReadOnlyError;
        default: return NSFileWriteUnknownError;
    }
}

// Every failure report of this file is made here. posixCode 0 means the
// failure has no system error under it.
void report(Ref<Error>* error, long cocoaErrorCode, int posixCode, const Ref<String>& path) {
    if (!error) return;
    auto userInfo = MutableDictionary::dictionary();
    if (path) userInfo->setObject(path, u"NSFilePath");
    if (posixCode != 0)
        userInfo->setObject(Error::errorWithDomain(NSPOSIXErrorDomain, posixCode, nullptr), u"NSUnderlyingError");
    *error = Error::errorWithDomain(NSCocoaErrorDomain, cocoaErrorCode, userInfo);
}

void report(Ref<Error>* error, int posixCode, const Ref<String>& path, Access access) {
    report(error, cocoaCode(posixCode, access), posixCode, path);
}

// For a path that has no file-system representation.
void reportInvalidName(Ref<Error>* error, const Ref<String>& path, Access access) {
    report(error, access == Access::Reading ? NSFileReadInvalidFileNameError : NSFileWriteInvalidFileNameError, EINVAL,
           path);
}

bool isDirectoryAt(const char* path) {
    struct stat status;
    return ::stat(path, &status) == 0 && S_ISDIR(status.st_mode);
}

std::u16string_view fileType(mode_t mode) {
    if (S_ISREG(mode)) return NSFileTypeRegular;
    if (S_ISDIR(mode)) return NSFileTypeDirectory;
    if (S_ISLNK(mode)) return NSFileTypeSymbolicLink;
    if (S_ISCHR(mode)) return NSFileTypeCharacterSpecial;
    if (S_ISBLK(mode)) return NSFileTypeBlockSpecial;
    if (S_ISSOCK(mode)) return NSFileTypeSocket;
    return NSFileTypeUnknown;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using DirectoryStream = std::unique_ptr<DIR, DirectoryCloser>;

// The folder open at descriptor, for listing; errno tells why when the
// answer is empty.
DirectoryStream streamOf(int descriptor) {
    if (descriptor < 0) return nullptr;
    DIR* directory = ::fdopendir(descriptor);
    if (!directory) {
        const int failure = errno;
        ::close(descriptor);
        errno = failure;
    }
    return DirectoryStream(directory);
}

// Opens the folder at path (relative to the folder parent) for listing.
DirectoryStream openDirectory(int parent, const char* path, int flags) {
    return streamOf(::openat(parent, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | flags));
}

// Calls visit with the name of every entry but "." and "..", stopping at the
// first failure; answers 0 or the errno of that failure.
int forEachEntry(DIR* directory, const std::function<int(const char* name)>& visit) {
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (!entry) return errno;
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        if (const int failure = visit(entry->d_name); failure != 0) return failure;
    }
}

// Removes the entry name inside the folder parent, a folder with all it
// holds. Links are removed, never followed. Each level of folders keeps one
// descriptor open, so the descriptor limit bounds the depth of recursion.
int removeTree(int parent, const char* name) {
    struct stat status;
    if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(status.st_mode)) return ::unlinkat(parent, name, 0) == 0 ? 0 : errno;
    {
        const DirectoryStream directory = openDirectory(parent, name, O_NOFOLLOW);
        if (!directory) return errno;
        const int descriptor = ::dirfd(directory.get());
        const int failure =
            forEachEntry(directory.get(), [descriptor](const char* entry) { return removeTree(descriptor, entry); });
        if (failure != 0) return failure;
    }
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

// Creates one folder; answers 0 or errno.
int makeDirectory(const std::string& path, const std::optional<mode_t>& mode) {
    if (::mkdir(path.c_str(), 0777) != 0) return errno;
    if (mode && ::chmod(path.c_str(), *mode) != 0) return errno;
    return 0;
}

// Creates every missing folder along path; folders that exist already (or
// appear meanwhile, made by someone else) are fine.
int makeDirectories(const std::string& path, const std::optional<mode_t>& mode) {
    if (isDirectoryAt(path.c_str())) return 0;
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const bool last = end == std::string::npos;
        const std::string prefix = last ? path : path.substr(0, end);
        if (!prefix.ends_with('/')) {
            const int failure = makeDirectory(prefix, mode);
            if (failure != 0 && !isDirectoryAt(prefix.c_str())) return failure == EEXIST && !last ? ENOTDIR : failure;
        }
        if (last) return 0;
    }
}

std::optional<mode_t> requestedMode(const Ref<Dictionary>& attributes) {
    if (!attributes) return std::nullopt;
    const auto permissions = attributes->objectForKeyAs<Number>(NSFilePosixPermissions);
    if (!permissions) return std::nullopt;
    return static_cast<mode_t>(permissions->unsignedIntegerValue() & 07777);
}

Ref<Date> modificationDate(const struct stat& status) {
    return Date::withTimeIntervalSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                           static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

}  // namespace

std::optional<std::string> fileSystemRepresentation(const Ref<String>& path) {
    if (!path) return std::nullopt;
    return unicode::encodeFileSystemBytes(path->view());
}

Ref<FileManager> FileManager::defaultManager() {
    static const Ref<FileManager> manager = std::make_shared<FileManager>();
    return manager;
}

bool FileManager::fileExistsAtPath(const Ref<String>& path, bool* isDirectory) const {
    const auto representation = fileSystemRepresentation(path);
    struct stat status;
    if (!representation || statPath(*representation, status, 0) != 0) return false;
    if (isDirectory) *isDirectory = S_ISDIR(status.st_mode);
    return true;
}

bool FileManager::isReadableFileAtPath(const Ref<String>& path) const {
    const auto representation = fileSystemRepresentation(path);
    return representation && ::access(representation->c_str(), R_OK) == 0;
}

bool FileManager::isWritableFileAtPath(const Ref<String>& path) const {
    const auto representation = fileSystemRepresentation(path);
    return representation && ::access(representation->c_str(), W_OK) == 0;
}

Ref<Dictionary> FileManager::attributesOfItemAtPath(const Ref<String>& path, Ref<Error>* error) const {
    const auto representation = fileSystemRepresentation(path);
    if (!representation) return reportInvalidName(error, path, Access::Reading), nullptr;
    struct stat status;
    if (statPath(*representation, status, AT_SYMLINK_NOFOLLOW) != 0)
        return report(error, errno, path, Access::Reading), nullptr;
    return Dictionary::withEntries({
        {String::withUnits(NSFileSize), Number::numberWithUnsignedInteger(static_cast<std::uint64_t>(status.st_size))},
        {String::withUnits(NSFileType), String::withUnits(fileType(status.st_mode))},
        {String::withUnits(NSFileModificationDate), modificationDate(status)},
        {String::withUnits(NSFilePosixPermissions), Number::numberWithUnsignedInteger(status.st_mode & 07777)},
    });
}

std::uint64_t FileManager::sizeOfItemAtPath(const Ref<String>& path) const {
    const auto representation = fileSystemRepresentation(path);
    struct stat status;
    if (!representation || statPath(*representation, status, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    return static_cast<std::uint64_t>(status.st_size);
}

bool FileManager::createDirectoryAtPath(const Ref<String>& path, bool withIntermediateDirectories,
                                        const Ref<Dictionary>& attributes, Ref<Error>* error) const {
    const auto representation = fileSystemRepresentation(path);
    if (!representation) return reportInvalidName(error, path, Access::Writing), false;
    const auto mode = requestedMode(attributes);
    const int failure =
        withIntermediateDirectories ? makeDirectories(*representation, mode) : makeDirectory(*representation, mode);
    if (failure != 0) return report(error, failure, path, Access::Writing), false;
    return true;
}

bool FileManager::createDirectoryAtURL(const Ref<URL>& url, bool withIntermediateDirectories,
                                       const Ref<Dictionary>& attributes, Ref<Error>* error) const {
    if (!url || !url->isFileURL()) return report(error, NSFileWriteUnsupportedSchemeError, 0, nullptr), false;
    return createDirectoryAtPath(url->path(), withIntermediateDirectories, attributes, error);
}

Ref<Array> FileManager::contentsOfDirectoryAtPath(const Ref<String>& path, Ref<Error>* error) const {
    const auto representation = fileSystemRepresentation(path);
    if (!representation) return reportInvalidName(error, path, Access::Reading), nullptr;
    const DirectoryStream directory = streamOf(openPath(*representation, O_RDONLY | O_DIRECTORY));
    if (!directory) return report(error, errno, path, Access::Reading), nullptr;
    Array::Storage names;
    const int failure = forEachEntry(directory.get(), [&names](const char* name) {
        names.push_back(String::withFileSystemRepresentation(name));
        return 0;
    });
    if (failure != 0) return report(error, failure, path, Access::Reading), nullptr;
    return Array::withObjects(std::move(names));
}

Ref<Array> FileManager::subpathsOfDirectoryAtPath(const Ref<String>& path, Ref<Error>* error) const {
    const auto representation = fileSystemRepresentation(path);
    if (!representation) return reportInvalidName(error, path, Access::Reading), nullptr;
    Array::Storage subpaths;
    const int failure =
        filetree::walk(*representation, filetree::Sizes::Skip, [&subpaths](const filetree::Entry& entry) {
            subpaths.push_back(String::withFileSystemRepresentation(entry.relativePath));
        });
    if (failure != 0) return report(error, failure, path, Access::Reading), nullptr;
    return Array::withObjects(std::move(subpaths));
}

bool FileManager::createSymbolicLinkAtPath(const Ref<String>& path, const Ref<String>& destination,
                                           Ref<Error>* error) const {
    const auto representation = fileSystemRepresentation(path);
    const auto target = fileSystemRepresentation(destination);
    if (!representation || !target) return reportInvalidName(error, path, Access::Writing), false;
    if (::symlink(target->c_str(), representation->c_str()) != 0)
        return report(error, errno, path, Access::Writing), false;
    return true;
}

Ref<String> FileManager::destinationOfSymbolicLinkAtPath(const Ref<String>& path, Ref<Error>* error) const {
    const auto representation = fileSystemRepresentation(path);
    if (!representation) return reportInvalidName(error, path, Access::Reading), nullptr;
    // readlink fills the buffer without telling whether the target was cut
    // short, so the buffer grows until the target leaves room to spare.
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(representation->c_str(), target.data(), target.size());
        if (length < 0) return report(error, errno, path, Access::Reading), nullptr;
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            break;
        }
        if (target.size() >= kLongestLinkTarget) return report(error, ENAMETOOLONG, path, Access::Reading), nullptr;
        target.resize(target.size() * 2);
    }
    return String::withFileSystemRepresentation(target);
}

bool FileManager::removeItemAtPath(const Ref<String>& path, Ref<Error>* error) const {
    const auto representation = fileSystemRepresentation(path);
    if (!representation) return reportInvalidName(error, path, Access::Writing), false;
    if (const int failure = removeTree(AT_FDCWD, representation->c_str()); failure != 0)
        return report(error, failure, path, Access::Writing), false;
    return true;
}

bool FileManager::moveItemAtPath(const Ref<String>& source, const Ref<String>& destination, Ref<Error>* error) const {
    const auto from = fileSystemRepresentation(source);
    const auto to = fileSystemRepresentation(destination);
    if (!from || !to) return reportInvalidName(error, source, Access::Writing), false;
    int result = ::renameat2(AT_FDCWD, from->c_str(), AT_FDCWD, to->c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL) {
        // Some file systems cannot rename without replacing; check first there.
        struct stat status;
        if (::lstat(to->c_str(), &status) == 0) return report(error, EEXIST, destination, Access::Writing), false;
        result = ::rename(from->c_str(), to->c_str());
    }
    if (result != 0) return report(error, errno, source, Access::Writing), false;
    return true;
}

Ref<String> FileManager::currentDirectoryPath() const {
    const std::unique_ptr<char, decltype(&std::free)> path(::getcwd(nullptr, 0), &std::free);
    return path ? String::withFileSystemRepresentation(path.get()) : nullptr;
}

Ref<String> FileManager::stringWithFileSystemRepresentation(const char* bytes, std::size_t length) const {
    return bytes ? String::withFileSystemRepresentation(std::string_view(bytes, length)) : nullptr;
}

std::string_view FileManager::className() const { return "NSFileManager"; }

}  // namespace ns
