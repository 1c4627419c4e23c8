// Durations written as minutes and seconds.
#pragma once

#include "platform/foundation/Object.hpp"

namespace basalt {

// "59s" below a minute, else "2m 5s"; there is no hour unit, so an hour is
// "60m 0s". Parts are cut toward zero, so -90 seconds are "-1m -30s". Parts
// beyond a signed 32-bit number stop at its ends, and NaN counts as 0.
ns::Ref<ns::String> formattedTimeFromTimeInterval(double interval);

}  // namespace basalt
