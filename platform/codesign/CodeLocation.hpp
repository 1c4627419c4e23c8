// What a path given to the tool names: a bundle (folder) with its main
// executable, or a single Mach-O file.
#pragma once

#include <optional>
#include <string>

#include "platform/codesign/BundleLayout.hpp"

namespace ns::codesign {

enum class LocationProblem { None, NoSuchFile, BundleFormatUnrecognized };

struct CodeLocation {
    LocationProblem problem = LocationProblem::None;
    std::string executablePath;
    std::optional<BundleLayout> bundle;
};

CodeLocation locateCode(const std::string& path);

// The absolute, normalised form of path, without resolving links.
std::string absolutePath(const std::string& path);

}  // namespace ns::codesign
