// Forgetting stored verdicts, so that bundles are examined again: every
// record in the extension's preference store whose key names one of the
// bundles, whatever version of the bundle it was made for. Done while no
// extension process runs, as the extension reads its store when it starts.
#pragma once

#include <string>
#include <unordered_set>

#include "platform/base/Result.hpp"

namespace pelloray::finder {

// bundlePaths are absolute, as the extension is asked about them, in the
// extension's text form of paths (String::withFileSystemRepresentation).
// Answers how many records were removed, or why the store could not be
// saved.
ns::Result<std::size_t> forgetVerdicts(const std::string& extensionBundle,
                                       const std::unordered_set<std::u16string>& bundlePaths);

}  // namespace pelloray::finder
