// Which items a host asks the extension about as bundles: folders whose
// name ends in ".app" and is more than that suffix. Every host follows
// this one rule, so a bundle badged in one browser is badged in all.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace fi {

// Whether a folder of this name is a bundle; for anything else, one
// suffix test.
inline bool isBundleName(std::string_view name) { return name.size() > 4 && name.ends_with(".app"); }

inline bool isBundle(std::string_view name, bool isFolder) { return isFolder && isBundleName(name); }

// Whether an entry of a folder's listing is a folder itself (not a link to
// one), from the listing's type, or from the entry when the listing gives
// none.
inline bool isFolderEntry(DIR* folder, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    struct stat status {};
    return ::fstatat(::dirfd(folder), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// The rule for an item known only by its path, as a browser that follows
// links hands it over: the suffix test first, then the item itself (not
// what a link points to) must be a folder.
inline bool isBundlePath(const std::string& path) {
    if (!isBundleName(std::string_view(path).substr(path.rfind('/') + 1))) return false;
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The rule for an entry of a listing: the suffix test first, so that other
// entries cost no more.
inline bool isBundleEntry(DIR* folder, const dirent& entry) {
    return isBundleName(entry.d_name) && isFolderEntry(folder, entry);
}

}  // namespace fi
