// Map, filter, sum, iteration and extents over a list walk.
#include "Basalt/Foundation+Halvern/ArrayTransformations.hpp"

#include <algorithm>

#include "Basalt/Foundation+Halvern/ArrayWalk.hpp"

namespace basalt {

namespace {

constexpr std::int64_t kSearchStartMinimum = 2147483647;
constexpr std::int64_t kSearchStartMaximum = -2147483648LL;

// The smallest and largest of the values seen on one axis.
struct Span {
    std::int64_t min = kSearchStartMinimum;
    std::int64_t max = kSearchStartMaximum;
    bool seen = false;

    void widen(std::int64_t value) {
        min = std::min(min, value);
        max = std::max(max, value);
        seen = true;
    }
    // -1 when no value was seen.
    std::int64_t length() const { return seen ? max - min : -1; }
};

}  // namespace

ns::Ref<ns::Array> mapped(const ns::Ref<ns::Array>& list, const ArrayMapper& mapper) {
    if (!list) return nullptr;
    detail::requireCallable(static_cast<bool>(mapper), "mapped:");
    ns::Array::Storage results;
    results.reserve(list->count());
    detail::walk(*list, [&](const ns::Ref<ns::Object>& member) {
        if (auto result = mapper(member)) results.push_back(std::move(result));
    });
    return ns::Array::withObjects(std::move(results));
}

ns::Ref<ns::Array> filtered(const ns::Ref<ns::Array>& list, const ArrayTest& test) {
    if (!list) return nullptr;
    detail::requireCallable(static_cast<bool>(test), "filtered:");
    ns::Array::Storage kept;
    detail::walk(*list, [&](const ns::Ref<ns::Object>& member) {
        if (test(member)) kept.push_back(member);
    });
    return ns::Array::withObjects(std::move(kept));
}

std::int64_t reduce(const ns::Ref<ns::Array>& list, const ArrayCounter& counter) {
    if (!list) return 0;
    detail::requireCallable(static_cast<bool>(counter), "reduce:");
    std::int64_t sum = 0;
    detail::walk(*list, [&](const ns::Ref<ns::Object>& member) { sum += counter(member); });
    return sum;
}

void apply(const ns::Ref<ns::Array>& list, const ArrayAction& action) {
    if (!list) return;
    detail::requireCallable(static_cast<bool>(action), "apply:");
    detail::walk(*list, action);
}

PointExtents calculateExtentsOfPoints(const ns::Ref<ns::Array>& list, const ArrayPointMapper& mapper) {
    if (!list) return {};
    detail::requireCallable(static_cast<bool>(mapper), "calculateExtentsOfPoints:");
    Span x, y;
    detail::walk(*list, [&](const ns::Ref<ns::Object>& member) {
        const IntegerPoint point = mapper(member);
        x.widen(point.x);
        y.widen(point.y);
    });
    return {{x.min, y.min}, {x.max, y.max}, {x.length(), y.length()}};
}

ValueExtents calculateExtentsOfValues(const ns::Ref<ns::Array>& list, const ArrayCounter& mapper) {
    if (!list) return {};
    detail::requireCallable(static_cast<bool>(mapper), "calculateExtentsOfValues:");
    Span values;
    detail::walk(*list, [&](const ns::Ref<ns::Object>& member) { values.widen(mapper(member)); });
    return {values.min, values.max, values.length()};
}

}  // namespace basalt
