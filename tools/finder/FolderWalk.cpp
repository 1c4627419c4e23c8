// The walk: a stack of sorted folders. A folder's own entries come after its
// entry and in the place of its name followed by "/", which is where they
// fall among its siblings when whole paths are sorted by their bytes.
#include "tools/finder/FolderWalk.hpp"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/findersync/BundleRule.hpp"

namespace pelloray::finder {

std::string joinedPath(std::string_view folder, std::string_view relativePath) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    std::string path(folder);
    if (relativePath.empty()) return path;
    if (path != "/") path += '/';
    return path.append(relativePath);
}

FolderWalk::FolderWalk(std::string folder, bool includeHidden)
    : folder_(std::move(folder)), includeHidden_(includeHidden) {
    enter("");
}

void FolderWalk::enter(const std::string& relativePath) {
    const std::string path = joinedPath(folder_, relativePath);
    DIR* folder = ::opendir(path.c_str());
    if (!folder) {
        problems_.push_back(path + ": " + std::strerror(errno));
        return;
    }
    Frame frame{relativePath, {}, 0};
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(folder);
        if (!entry) {
            if (errno != 0) problems_.push_back(path + ": " + std::strerror(errno));
            break;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == ".." || (!includeHidden_ && name.starts_with('.'))) continue;
        const bool isFolder = fi::isFolderEntry(folder, *entry);
        const bool isBundle = fi::isBundle(name, isFolder);
        frame.steps.push_back(Step{std::string(name), isFolder, isBundle, false});
        if (isFolder && !isBundle) frame.steps.push_back(Step{std::string(name) + "/", true, false, true});
    }
    ::closedir(folder);
    std::sort(frame.steps.begin(), frame.steps.end(), [](const Step& a, const Step& b) { return a.key < b.key; });
    stack_.push_back(std::move(frame));
}

std::optional<WalkedItem> FolderWalk::next() {
    while (!stack_.empty()) {
        auto& frame = stack_.back();
        if (frame.next == frame.steps.size()) {
            stack_.pop_back();
            continue;
        }
        const Step step = std::move(frame.steps[frame.next++]);
        const std::string prefix = frame.relativePath.empty() ? "" : frame.relativePath + "/";
        if (step.descend) {
            enter(prefix + step.key.substr(0, step.key.size() - 1));
            continue;
        }
        return WalkedItem{prefix + step.key, step.isFolder, step.isBundle};
    }
    return std::nullopt;
}

std::vector<std::string> FolderWalk::takeProblems() {
    std::vector<std::string> problems;
    problems.swap(problems_);
    return problems;
}

}  // namespace pelloray::finder
