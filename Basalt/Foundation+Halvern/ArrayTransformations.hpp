// Lists transformed by a callable applied to each member in order: map,
// filter, sum, plain iteration, and the extents of values or points the
// members stand for.
//
// A callable that adds or removes members of the list it walks raises
// NSGenericException; an absent callable raises NSInvalidArgumentException.
// The receiver never changes; an absent receiver gives absent, 0 or a zero
// record, as a message to nothing would.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
}  // namespace ns

namespace basalt {

using ArrayMapper = std::function<ns::Ref<ns::Object>(const ns::Ref<ns::Object>&)>;
using ArrayTest = std::function<bool(const ns::Ref<ns::Object>&)>;
using ArrayCounter = std::function<std::int32_t(const ns::Ref<ns::Object>&)>;
using ArrayAction = std::function<void(const ns::Ref<ns::Object>&)>;

struct IntegerPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    constexpr bool operator==(const IntegerPoint&) const = default;
};
using ArrayPointMapper = std::function<IntegerPoint(const ns::Ref<ns::Object>&)>;

// The smallest and largest value seen and their difference.
struct ValueExtents {
    std::int64_t min = 0;
    std::int64_t max = 0;
    std::int64_t length = 0;
    constexpr bool operator==(const ValueExtents&) const = default;
};

// The same on each axis separately: min and max may combine coordinates of
// different members.
struct PointExtents {
    IntegerPoint min;
    IntegerPoint max;
    IntegerPoint length;
    constexpr bool operator==(const PointExtents&) const = default;
};

// The mapper's results in order; absent results are left out.
ns::Ref<ns::Array> mapped(const ns::Ref<ns::Array>& list, const ArrayMapper& mapper);
// The members for which test is true, in order.
ns::Ref<ns::Array> filtered(const ns::Ref<ns::Array>& list, const ArrayTest& test);
// The 64-bit sum of the counter's results; 0 for an empty list.
std::int64_t reduce(const ns::Ref<ns::Array>& list, const ArrayCounter& counter);
// Call it qualified, basalt::apply: lookup by argument also finds std::apply,
// which does not compile for these arguments.
void apply(const ns::Ref<ns::Array>& list, const ArrayAction& action);
// The search starts from a minimum of 2147483647 and a maximum of
// -2147483648, so an empty list answers (2147483647, -2147483648, -1) on
// each axis without calling the mapper.
PointExtents calculateExtentsOfPoints(const ns::Ref<ns::Array>& list, const ArrayPointMapper& mapper);
ValueExtents calculateExtentsOfValues(const ns::Ref<ns::Array>& list, const ArrayCounter& mapper);

}  // namespace basalt
