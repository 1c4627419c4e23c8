// Which code-signing program the extension runs: the build tree's while
// the extension runs from the build tree, else the installed one, which is
// found from where the extension itself is installed when the build names
// it relative to that (the stand-in installed with the extension, under
// whatever prefix).
#pragma once

#include <string>

#include "platform/foundation/Object.hpp"

namespace pelloray {

// The program an extension whose executable is at extensionExecutable runs.
ns::Ref<ns::String> codesignToolFor(const std::string& extensionExecutable);

}  // namespace pelloray
