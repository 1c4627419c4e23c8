// The fingerprint mixes each file's device, inode, size, mode and times of
// change; the entries of Contents/MacOS are summed, so the order the
// listing gives them in does not matter.
#include "integrations/nautilus/BundleFingerprint.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <initializer_list>
#include <string_view>

namespace pelloray::nautilus {

namespace {

std::uint64_t mixed(std::initializer_list<std::uint64_t> values) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const auto value : values) hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    return hash;
}

// A status that could not be read is 0, whatever the reason.
std::uint64_t statusHash(int result, const struct stat& status) {
    if (result != 0) return 0;
    return mixed({static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                  static_cast<std::uint64_t>(status.st_size), static_cast<std::uint64_t>(status.st_mode),
                  static_cast<std::uint64_t>(status.st_mtim.tv_sec), static_cast<std::uint64_t>(status.st_mtim.tv_nsec),
                  static_cast<std::uint64_t>(status.st_ctim.tv_sec),
                  static_cast<std::uint64_t>(status.st_ctim.tv_nsec)});
}

std::uint64_t executablesHash(const std::string& folderPath) {
    const int descriptor = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return 0;
    struct stat status {};
    const std::uint64_t folder = statusHash(::fstat(descriptor, &status), status);
    DIR* listing = ::fdopendir(descriptor);
    if (!listing) {
        ::close(descriptor);
        return folder;
    }
    std::uint64_t entries = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") continue;
        // Followed: a link's target is what the verdict is of.
        const int result = ::fstatat(descriptor, entry->d_name, &status, 0);
        entries += mixed({std::hash<std::string_view>{}(name), statusHash(result, status)});
    }
    ::closedir(listing);
    return mixed({folder, entries});
}

}  // namespace

BundleFingerprint fingerprintOf(const std::string& bundlePath) {
    struct stat status {};
    const std::string infoPlist = bundlePath + "/Contents/Info.plist";
    return mixed(
        {statusHash(::stat(infoPlist.c_str(), &status), status), executablesHash(bundlePath + "/Contents/MacOS")});
}

}  // namespace pelloray::nautilus
