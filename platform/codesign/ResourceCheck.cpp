// Verifying a bundle's resources against its seal.
#include "platform/codesign/ResourceCheck.hpp"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/codesign/FileDigest.hpp"
#include "platform/codesign/FolderWalk.hpp"
#include "platform/codesign/NestedCode.hpp"

namespace ns::codesign {

namespace {

bool fileMatches(const std::string& path, const SealedResource& sealed) {
    const bool preferSha256 = !sealed.sha256.empty();
    const auto digest = digestFile(path, preferSha256 ? HashType::Sha256 : HashType::Sha1);
    return digest && *digest == (preferSha256 ? sealed.sha256 : sealed.sha1);
}

class ResourceChecker {
public:
    ResourceChecker(const ResourceSeal& seal, const std::set<std::string>& excluded, const NestedCodeCheck& nested)
        : seal_(seal), excluded_(excluded), nestedCodeMatches_(nested) {}

    // Answers whether the walk should enter entry (a folder that is not a resource itself).
    bool visit(const FolderEntry& entry) {
        if (excluded_.count(entry.relativePath) != 0) {
            return false;
        }
        const auto sealed = seal_.resources.find(entry.relativePath);
        const ResourceRule* rule = seal_.rules.match(entry.relativePath);
        if (entry.kind == EntryKind::Folder) {
            if (sealed != seal_.resources.end() && sealed->second.kind == SealedResource::Kind::NestedCode) {
                check(entry, sealed->second);
                return false;
            }
            if (rule != nullptr && rule->nested && !rule->omit && isNestedBundle(entry.path)) {
                report(ResourceIssue::Kind::Added, entry.relativePath);  // nested code the seal does not know
                return false;
            }
            return true;
        }
        if (rule == nullptr || rule->omit) {
            return false;
        }
        if (sealed == seal_.resources.end()) {
            report(ResourceIssue::Kind::Added, entry.relativePath);
        } else {
            check(entry, sealed->second);
        }
        return false;
    }

    std::vector<ResourceIssue> finish() {
        for (const auto& [path, sealed] : seal_.resources) {
            const ResourceRule* rule = seal_.rules.match(path);
            const bool optional = sealed.optional || (rule != nullptr && rule->optional);
            if (seen_.count(path) == 0 && !optional) {
                report(ResourceIssue::Kind::Missing, path);
            }
        }
        std::stable_sort(issues_.begin(), issues_.end(), [](const ResourceIssue& a, const ResourceIssue& b) {
            return a.relativePath < b.relativePath;
        });
        return std::move(issues_);
    }

private:
    void check(const FolderEntry& entry, const SealedResource& sealed) {
        seen_.insert(entry.relativePath);
        bool matches = false;
        switch (sealed.kind) {
            case SealedResource::Kind::File:
                matches = entry.kind == EntryKind::File && fileMatches(entry.path, sealed);
                break;
            case SealedResource::Kind::SymbolicLink:
                matches = entry.kind == EntryKind::SymbolicLink && linkTarget(entry.path) == sealed.linkTarget;
                break;
            case SealedResource::Kind::NestedCode:
                matches = entry.kind != EntryKind::SymbolicLink && nestedCodeMatches_(entry.path, sealed);
                break;
        }
        if (!matches) {
            report(ResourceIssue::Kind::Modified, entry.relativePath);
        }
    }

    void report(ResourceIssue::Kind kind, const std::string& path) { issues_.push_back({kind, path}); }

    const ResourceSeal& seal_;
    const std::set<std::string>& excluded_;
    const NestedCodeCheck& nestedCodeMatches_;
    std::set<std::string> seen_;
    std::vector<ResourceIssue> issues_;
};

}  // namespace

std::optional<std::string> linkTarget(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof target) {
        return std::nullopt;
    }
    return std::string(target, static_cast<std::size_t>(length));
}

std::optional<std::vector<ResourceIssue>> checkResources(const ResourceSeal& seal, const std::string& contentFolder,
                                                         const std::set<std::string>& excluded,
                                                         const NestedCodeCheck& nestedCodeMatches) {
    ResourceChecker checker(seal, excluded, nestedCodeMatches);
    if (!walkFolder(contentFolder, [&](const FolderEntry& entry) { return checker.visit(entry); })) {
        return std::nullopt;
    }
    return checker.finish();
}

}  // namespace ns::codesign
