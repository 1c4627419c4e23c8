// Checking a bundle's files against its resource seal: every sealed file
// must be there with its digest (preferring SHA-256 "hash2"), every sealed
// link with its target, every nested code with its code directory hash; and
// no file may be present that the rules seal but the seal does not list.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/codesign/ResourceSeal.hpp"

namespace ns::codesign {

struct ResourceIssue {
    enum class Kind { Modified, Added, Missing };
    Kind kind = Kind::Modified;
    std::string relativePath;
};

// Decides whether nested code at path is the code the seal entry names.
using NestedCodeCheck = std::function<bool(const std::string& path, const SealedResource& sealed)>;

// The issues found under contentFolder, in path order; excluded names
// relative paths that are not resources (the signature folder, the main
// executable). Nothing when the folder cannot be walked within the limits.
std::optional<std::vector<ResourceIssue>> checkResources(const ResourceSeal& seal, const std::string& contentFolder,
                                                         const std::set<std::string>& excluded,
                                                         const NestedCodeCheck& nestedCodeMatches);

// The target of the symbolic link at path; nothing when it is not one.
std::optional<std::string> linkTarget(const std::string& path);

}  // namespace ns::codesign
