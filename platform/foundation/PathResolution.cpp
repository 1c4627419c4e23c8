// Tilde expansion from the user database and link resolution one component
// at a time. The resolution works on the bytes the system calls take, so
// that link targets are used exactly as the file system stores them.
#include "platform/foundation/PathResolution.hpp"

#include <limits.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/StandardPaths.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

// The kernel's own limit on links followed in one path look-up; a chain
// longer than that is a loop for all practical purposes.
constexpr int kMostLinksFollowed = 40;
// A user database entry larger than this is not a user we can use.
constexpr std::size_t kLargestUserEntry = std::size_t{1} << 20;
constexpr std::string_view kPrivatePrefix = "/private";

Ref<String> homeFolderOfUser(const Ref<String>& name) {
    const auto representation = fileSystemRepresentation(name);
    if (!representation) return nullptr;
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int failure = ::getpwnam_r(representation->c_str(), &entry, buffer.data(), buffer.size(), &found);
        if (failure == 0) return found && found->pw_dir ? String::withFileSystemRepresentation(found->pw_dir) : nullptr;
        if (failure != ERANGE || buffer.size() >= kLargestUserEntry) return nullptr;
        buffer.resize(buffer.size() * 2);
    }
}

std::deque<std::string> componentsOf(std::string_view path) {
    std::deque<std::string> components;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const auto part = path.substr(0, slash);
        if (!part.empty() && part != ".") components.emplace_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return components;
}

std::string joined(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string path = folder;
    if (path.back() != '/') path.push_back('/');
    path.append(name);
    return path;
}

std::string parentOf(const std::string& absolutePath) {
    const auto slash = absolutePath.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : absolutePath.substr(0, slash);
}

enum class LinkState { NotALink, Link, Unreadable };

// What the link at path points to, when path is a link.
LinkState readLink(const std::string& path, std::string& target) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return LinkState::NotALink;
    std::vector<char> buffer(PATH_MAX);
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return LinkState::Unreadable;
    target.assign(buffer.data(), static_cast<std::size_t>(length));
    return LinkState::Link;
}

// Walks the path one component at a time; a link's target takes the link's
// place in the walk, so links inside targets are resolved too.
std::optional<std::string> resolveLinks(const std::string& path) {
    std::string resolved = path.front() == '/' ? "/" : "";
    auto pending = componentsOf(path);
    int linksFollowed = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "..") {
            // The parent of a resolved absolute path is its real parent; a
            // relative path has no known parent to go to.
            resolved = !resolved.empty() && resolved.front() == '/' ? parentOf(resolved) : joined(resolved, part);
            continue;
        }
        std::string candidate = joined(resolved, part);
        std::string target;
        switch (readLink(candidate, target)) {
            case LinkState::NotALink: resolved = std::move(candidate); continue;
            case LinkState::Unreadable: return std::nullopt;
            case LinkState::Link: break;
        }
        if (++linksFollowed > kMostLinksFollowed) return std::nullopt;
        // '/' as a character: g++ 12 at -O3 takes a one-character literal
        // assigned to a std::string for an overlapping copy (GCC bug 105329).
        if (target.front() == '/') resolved = '/';
        const auto more = componentsOf(target);
        pending.insert(pending.begin(), more.begin(), more.end());
    }
    return resolved.empty() ? std::string(".") : resolved;
}

// The platform keeps /etc, /tmp and /var under /private and shows them
// without the prefix; any path under /private is shown the same way when the
// shorter path names the same existing item.
std::string withoutPrivatePrefix(std::string path) {
    if (!path.starts_with(kPrivatePrefix) || path.size() <= kPrivatePrefix.size() || path[kPrivatePrefix.size()] != '/')
        return path;
    struct stat status {};
    const std::string shorter = path.substr(kPrivatePrefix.size());
    return ::stat(shorter.c_str(), &status) == 0 ? shorter : path;
}

}  // namespace

Ref<String> stringByExpandingTildeInPath(const Ref<String>& path) {
    if (!path || !path->hasPrefix(u"~")) return path;
    const auto view = path->view();
    const auto slash = view.find(u'/');
    const auto user = view.substr(1, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - 1);
    const auto home = user.empty() ? NSHomeDirectory() : homeFolderOfUser(String::withUnits(user));
    if (!home) return path;
    const auto rest = slash == std::u16string_view::npos ? std::u16string_view() : view.substr(slash + 1);
    return home->stringByAppendingPathComponent(rest);
}

Ref<String> stringByResolvingSymlinksInPath(const Ref<String>& path) {
    const auto expanded = stringByExpandingTildeInPath(path);
    const auto representation = fileSystemRepresentation(expanded);
    if (!representation || representation->empty()) return path;
    const auto resolved = resolveLinks(*representation);
    if (!resolved) return path;
    return String::withFileSystemRepresentation(withoutPrivatePrefix(*resolved));
}

}  // namespace ns
