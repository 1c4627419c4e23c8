// The key under which a bundle's verdict is remembered: its path, the SHA-1
// of its Info.plist and the size of its main executable, so the key changes
// whenever the bundle moves, its Info.plist changes in any byte, or its
// main executable changes size.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}

// Absent when the Info.plist is missing, not a regular file, not a
// property-list dictionary, or names no usable executable.
ns::Ref<ns::String> verdictKeyForApp(const ns::Ref<ns::URL>& app);
