// Verifying a bundle's resources against its seal.
#include "platform/codesign/ResourceCheck.hpp"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/BundleLayout.hpp"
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
    ResourceChecker(const ResourceSeal& seal, const ResourceScope& scope, const NestedCodeCheck& nested)
        : seal_(seal), scope_(scope), nestedCodeMatches_(nested) {}

    // Answers whether the walk should enter entry (a folder that is not a resource itself).
    bool visit(const FolderEntry& entry) {
        if (scope_.excluded.count(entry.relativePath) != 0) {
            return false;
        }
        if (entry.kind == EntryKind::SymbolicLink) {
            noteLink(entry);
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

    ResourceFindings finish() {
        for (const auto& [path, sealed] : seal_.resources) {
            const ResourceRule* rule = seal_.rules.match(path);
            const bool optional = sealed.optional || (rule != nullptr && rule->optional);
            if (seen_.count(path) == 0 && !optional) {
                report(ResourceIssue::Kind::Missing, path);
            }
        }
        std::stable_sort(
            findings_.issues.begin(), findings_.issues.end(),
            [](const ResourceIssue& a, const ResourceIssue& b) { return a.relativePath < b.relativePath; });
        return std::move(findings_);
    }

private:
    void check(const FolderEntry& entry, const SealedResource& sealed) {
        seen_.insert(entry.relativePath);
        bool matches = false;
        switch (sealed.kind) {
            case SealedResource::Kind::File:
                matches = entry.kind == EntryKind::File && fileMatches(entry.path, sealed);
                break;
            case SealedResource::Kind::SymbolicLink: {
                const auto target = entry.kind == EntryKind::SymbolicLink ? linkTarget(entry.path)
                                                                          : Result<std::string>(fail("not a link"));
                matches = target && *target == sealed.linkTarget;
                break;
            }
            case SealedResource::Kind::NestedCode:
                matches = entry.kind != EntryKind::SymbolicLink && nestedCodeMatches_(entry.path, sealed);
                break;
        }
        if (!matches) {
            report(ResourceIssue::Kind::Modified, entry.relativePath);
        }
    }

    void noteLink(const FolderEntry& entry) {
        const auto target = linkTarget(entry.path);
        if (!target || !linkStaysInside(joinPath(scope_.contentFolderInBundle, entry.relativePath), *target)) {
            findings_.linksLeavingBundle.push_back(entry.relativePath);
        }
    }

    void report(ResourceIssue::Kind kind, const std::string& path) { findings_.issues.push_back({kind, path}); }

    const ResourceSeal& seal_;
    const ResourceScope& scope_;
    const NestedCodeCheck& nestedCodeMatches_;
    std::set<std::string> seen_;
    ResourceFindings findings_;
};

}  // namespace

Result<std::string> linkTarget(const std::string& path) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length < 0) {
        return systemFailure("cannot read the link " + path);
    }
    if (static_cast<std::size_t>(length) >= sizeof target) {
        return fail("the link " + path + " is longer than a path may be");
    }
    return std::string(target, static_cast<std::size_t>(length));
}

bool linkStaysInside(const std::string& linkPath, const std::string& target) {
    if (target.empty() || target.front() == '/') {
        return false;
    }
    std::vector<std::string> place;
    const auto walk = [&place](const std::string& path, bool dropLast) {
        std::vector<std::string> parts;
        for (std::size_t start = 0; start <= path.size();) {
            const auto end = std::min(path.find('/', start), path.size());
            parts.push_back(path.substr(start, end - start));
            start = end + 1;
        }
        if (dropLast && !parts.empty()) {
            parts.pop_back();
        }
        for (const auto& part : parts) {
            if (part.empty() || part == ".") {
                continue;
            }
            if (part == "..") {
                if (place.empty()) {
                    return false;
                }
                place.pop_back();
            } else {
                place.push_back(part);
            }
        }
        return true;
    };
    return walk(linkPath, true) && walk(target, false);
}

Result<ResourceFindings> checkResources(const ResourceSeal& seal, const ResourceScope& scope,
                                        const NestedCodeCheck& nestedCodeMatches) {
    ResourceChecker checker(seal, scope, nestedCodeMatches);
    if (auto walked = walkFolder(scope.contentFolder, [&](const FolderEntry& entry) { return checker.visit(entry); });
        !walked) {
        return walked.failure();
    }
    return checker.finish();
}

}  // namespace ns::codesign
