// A pre-flight check of property-list bytes from outside, before libplist
// sees them: libplist recurses once per nesting level and, for binary lists,
// once per object reference, so deep nesting or a heavily shared binary
// object graph could exhaust the stack or memory. Both are bounded here.
#pragma once

#include <cstddef>

#include "platform/codesign/Bytes.hpp"

namespace ns::codesign {

struct PropertyListLimits {
    std::size_t maximumBytes = 16u << 20;
    std::size_t maximumDepth = 64;
    std::size_t maximumNodes = 1u << 20;  // counted per reference, so sharing cannot multiply work
};

// True when the bytes are within the limits for their format (XML or binary).
bool withinPropertyListLimits(ByteView bytes, const PropertyListLimits& limits);

}  // namespace ns::codesign
