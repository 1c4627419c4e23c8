// Durations by the library's formatted-text constructor.
#include "Basalt/Foundation+Halvern/Durations.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "Basalt/Basalt/Constructors.hpp"

namespace basalt {

namespace {

// Toward zero, saturating, where a plain conversion would be undefined for
// NaN, the infinities and values beyond the range.
std::int32_t truncatedToInt32(double value) {
    using Limits = std::numeric_limits<std::int32_t>;
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(Limits::max())) return Limits::max();
    if (value <= static_cast<double>(Limits::min())) return Limits::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace

ns::Ref<ns::String> formattedTimeFromTimeInterval(double interval) {
    const std::int32_t minutes = truncatedToInt32(interval / 60.0);
    if (minutes == 0) return makeString("%is", truncatedToInt32(interval));
    const std::int32_t seconds = truncatedToInt32(interval - minutes * 60.0);
    return makeString("%im %is", minutes, seconds);
}

}  // namespace basalt
