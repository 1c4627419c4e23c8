// What a path given to the tool names: a bundle (folder) with or without a
// main executable, or a single file. A bundle's main executable named by its
// own path stands for its bundle, as on the platform, since its signature
// seals the bundle's Info.plist and resources.
#pragma once

#include <optional>
#include <string>

#include "platform/codesign/BundleLayout.hpp"

namespace ns::codesign {

enum class LocationProblem { None, NoSuchFile, BundleFormatUnrecognized };

struct CodeLocation {
    LocationProblem problem = LocationProblem::None;
    std::string reason;          // why, when there is a problem
    std::string executablePath;  // the code's file; empty for a bundle without code
    std::optional<BundleLayout> bundle;
};

CodeLocation locateCode(const std::string& path);

// The absolute, normalised form of path, without resolving links.
std::string absolutePath(const std::string& path);

}  // namespace ns::codesign
