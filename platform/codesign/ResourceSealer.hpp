// Making a bundle's resource seal when signing: every file the rules seal,
// with SHA-1 and SHA-256 digests, symbolic links as links, and signed nested
// code by its code directory hash.
#pragma once

#include <set>
#include <string>

#include "platform/base/Result.hpp"

namespace ns::codesign {

// The CodeResources text for the files under contentFolder; fails when the
// folder cannot be walked, a file cannot be read, or nested code is unsigned.
Result<std::string> sealResources(const std::string& contentFolder, const std::set<std::string>& excluded);

}  // namespace ns::codesign
