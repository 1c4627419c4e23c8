// Free names by counting up, and the write probe: the probe text created
// with O_EXCL, so that it can only ever make a new file, never overwrite one
// that another process put there after the check.
#include "Basalt/Foundation+Halvern/PathAvailability.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "Basalt/Basalt/Constructors.hpp"
#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Basalt/SourceGroups.hpp"
#include "Basalt/Foundation+Halvern/FileAttributes.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

namespace {

constexpr std::string_view kProbeText = "TEST";

bool isLink(const ns::Ref<ns::String>& path) {
    const auto representation = ns::fileSystemRepresentation(path);
    struct stat status {};
    return representation && ::lstat(representation->c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool isTaken(const ns::FileManager& manager, const ns::Ref<ns::String>& path) {
    return manager.fileExistsAtPath(path) || isLink(path);
}

// Creates the probe file and removes it again; false when it cannot be
// created (a missing or read-only folder, no permission, a full disk, a
// name no system call can carry, or something there already).
bool probeWrite(const ns::Ref<ns::String>& path) {
    const auto representation = ns::fileSystemRepresentation(path);
    if (!representation) return false;
    const int descriptor = ::open(representation->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    if (descriptor < 0) return false;
    const bool written =
        ::write(descriptor, kProbeText.data(), kProbeText.size()) == static_cast<ssize_t>(kProbeText.size());
    const bool closed = ::close(descriptor) == 0;
    ::unlink(representation->c_str());
    return written && closed;
}

ns::Ref<ns::String> pathOfFileURL(const ns::Ref<ns::URL>& url) {
    return url && url->isFileURL() ? url->path() : nullptr;
}

}  // namespace

ns::Ref<ns::String> uniqueFile(const ns::Ref<ns::String>& path) {
    if (!path) return nullptr;
    NS_ASSERT_TEXT(fileManager, "fileManager", "uniqueFile", kFoundationGroup);
    if (!isTaken(*fileManager, path)) return path;
    const auto stem = path->stringByDeletingPathExtension();
    const auto extension = path->pathExtension();
    for (int counter = 0;; ++counter) {
        auto candidate = makeString("%@-%i.%@", stem, counter, extension);
        if (!isTaken(*fileManager, candidate)) return candidate;
    }
}

bool isWriteablePath(const ns::Ref<ns::String>& path) {
    if (!path || fileExists(path) || isLink(path)) return false;
    return probeWrite(path);
}

ns::Ref<ns::URL> uniqueFile(const ns::Ref<ns::URL>& url) {
    const auto path = pathOfFileURL(url);
    return path ? ns::URL::fileURLWithPath(uniqueFile(path)) : nullptr;
}

bool isWriteablePath(const ns::Ref<ns::URL>& url) {
    const auto path = pathOfFileURL(url);
    if (!path || fileExists(url) || isLink(path)) return false;
    return probeWrite(path);
}

}  // namespace basalt
