// The library's replacement marker: one fixed text of 16 letters (both
// cases) and digits, chosen when the library is built (the CMake setting
// BASALT_REPLACEMENT_MARKER) and never expected in ordinary input.
// Multi-string replacement builds its placeholders from it; URL composition
// stands it in for "+" in queries. Callers must not pass it in either.
#pragma once

#include "platform/foundation/Object.hpp"

namespace basalt {

const ns::Ref<ns::String>& replacementMarker();

}  // namespace basalt
