// The old-style property-list text that lists, dictionaries and sets use as
// their description, nested four spaces a level.
#pragma once

#include <string>

#include "platform/foundation/Object.hpp"

namespace ns::detail {

// Appends the description of object at depth: texts quoted when they hold
// anything but letters, digits and "_$+/:.-", collections spread over lines.
void appendNestedDescription(std::u16string& out, const Object& object, int depth);

}  // namespace ns::detail
