// Checking a bundle's files against its resource seal: every sealed file
// must be there with its digest (preferring SHA-256 "hash2"), every sealed
// link with its target, every nested code with its code directory hash; and
// no file may be present that the rules seal but the seal does not list.
// Links that lead out of the bundle are noted for the strict check.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/codesign/ResourceSeal.hpp"

namespace ns::codesign {

struct ResourceIssue {
    enum class Kind { Modified, Added, Missing };
    Kind kind = Kind::Modified;
    std::string relativePath;
};

struct ResourceFindings {
    std::vector<ResourceIssue> issues;            // in path order
    std::vector<std::string> linksLeavingBundle;  // relative paths of links pointing out of the bundle
};

// Decides whether nested code at path is the code the seal entry names.
using NestedCodeCheck = std::function<bool(const std::string& path, const SealedResource& sealed)>;

struct ResourceScope {
    std::string contentFolder;          // the folder the seal's paths are relative to
    std::string contentFolderInBundle;  // that folder relative to the bundle's root ("Contents")
    std::set<std::string> excluded;     // relative paths that are not resources (the signature, the executable)
};

// The findings under the scope's content folder; fails when the folder
// cannot be walked within the limits.
Result<ResourceFindings> checkResources(const ResourceSeal& seal, const ResourceScope& scope,
                                        const NestedCodeCheck& nestedCodeMatches);

// The target of the symbolic link at path.
Result<std::string> linkTarget(const std::string& path);

// Whether a link at linkPath (relative to the bundle's root) with the given
// target resolves to a place inside the bundle.
bool linkStaysInside(const std::string& linkPath, const std::string& target);

}  // namespace ns::codesign
