// Walking a folder tree with lstat semantics.
#include "platform/codesign/FolderWalk.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/BundleLayout.hpp"

namespace ns::codesign {

namespace {

EntryKind kindOf(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return EntryKind::Other;
    }
    if (S_ISREG(status.st_mode)) return EntryKind::File;
    if (S_ISLNK(status.st_mode)) return EntryKind::SymbolicLink;
    if (S_ISDIR(status.st_mode)) return EntryKind::Folder;
    return EntryKind::Other;
}

Result<std::vector<std::string>> sortedNames(const std::string& folder, std::size_t budget) {
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        return systemFailure("cannot read the folder " + folder);
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        if (names.size() >= budget) {
            ::closedir(directory);
            return fail("the bundle holds more files than can be sealed");
        }
        names.push_back(name);
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

class Walker {
public:
    Walker(const std::function<bool(const FolderEntry&)>& visit, const WalkLimits& limits)
        : visit_(visit), limits_(limits) {}

    Result<void> walk(const std::string& folder, const std::string& relative, std::size_t depth) {
        if (depth > limits_.maximumDepth) {
            return fail("the bundle's folders nest more than " + std::to_string(limits_.maximumDepth) + " deep");
        }
        const auto names = sortedNames(folder, limits_.maximumEntries - visited_);
        if (!names) {
            return names.failure();
        }
        for (const auto& name : *names) {
            if (++visited_ > limits_.maximumEntries) {
                return fail("the bundle holds more files than can be sealed");
            }
            FolderEntry entry;
            entry.relativePath = joinPath(relative, name);
            entry.path = joinPath(folder, name);
            entry.kind = kindOf(entry.path);
            if (visit_(entry) && entry.kind == EntryKind::Folder) {
                if (auto walked = walk(entry.path, entry.relativePath, depth + 1); !walked) {
                    return walked;
                }
            }
        }
        return {};
    }

private:
    const std::function<bool(const FolderEntry&)>& visit_;
    const WalkLimits& limits_;
    std::size_t visited_ = 0;
};

}  // namespace

Result<void> walkFolder(const std::string& root, const std::function<bool(const FolderEntry&)>& visit,
                        const WalkLimits& limits) {
    return Walker(visit, limits).walk(root, "", 0);
}

}  // namespace ns::codesign
