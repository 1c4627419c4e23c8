// Why a bundle is not green, in the code-signing tool's own words: the
// tool's answer when the signature does not verify ("code object is not
// signed at all", "a sealed resource is missing or invalid"), else what its
// entitlements say of the sandbox. The tool is run afresh, so the answer is
// about the bundle as it is now.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}

namespace pelloray {

ns::Ref<ns::String> explainVerdict(const ns::Ref<ns::String>& tool, const ns::Ref<ns::URL>& app);

}  // namespace pelloray
