// In-place changes of changeable lists.
#include "Basalt/Foundation+Halvern/MutableArrayChanges.hpp"

#include <vector>

#include "Basalt/Foundation+Halvern/ArrayWalk.hpp"
#include "platform/foundation/Array.hpp"

namespace basalt {

ns::Ref<ns::Array> immutableObject(const ns::Ref<ns::MutableArray>& list) {
    return list ? ns::cast<ns::Array>(list->copy()) : nullptr;
}

void addObjectSafely(const ns::Ref<ns::MutableArray>& list, const ns::Ref<ns::Object>& object) {
    if (list && object) list->addObject(object);
}

void addNewObject(const ns::Ref<ns::MutableArray>& list, const ns::Ref<ns::Object>& object) {
    if (list && object && !list->containsObject(object)) list->addObject(object);
}

void removeFirstObject(const ns::Ref<ns::MutableArray>& list) {
    if (list) list->removeObjectAtIndex(0);
}

void moveObjectAtIndex(const ns::Ref<ns::MutableArray>& list, std::size_t from, std::size_t to) {
    if (!list) return;
    const auto member = list->objectAtIndex(from);
    list->removeObjectAtIndex(from);
    if (to < list->count())
        list->insertObject(member, to);
    else
        list->addObject(member);
}

void removeObjectPassingTest(const ns::Ref<ns::MutableArray>& list, const ArrayPositionTest& test) {
    if (!list) return;
    detail::requireCallable(static_cast<bool>(test), "removeObjectPassingTest:");
    std::size_t index = 0;
    std::size_t match = ns::NSNotFound;
    bool stop = false;
    detail::walkUntil(*list, [&](const ns::Ref<ns::Object>& member) {
        if (test(member, index, &stop)) match = index;
        ++index;
        return match != ns::NSNotFound || stop;
    });
    if (match != ns::NSNotFound) list->removeObjectAtIndex(match);
}

void map(const ns::Ref<ns::MutableArray>& list, const ArrayMapper& mapper) {
    if (!list) return;
    detail::requireCallable(static_cast<bool>(mapper), "map:");
    for (std::size_t i = 0; i < list->count(); ++i) list->replaceObjectAtIndex(i, mapper(list->objectAtIndex(i)));
}

void filter(const ns::Ref<ns::MutableArray>& list, const ArrayTest& test) {
    if (!list) return;
    detail::requireCallable(static_cast<bool>(test), "filter:");
    ns::Array::Storage kept;
    detail::walk(*list, [&](const ns::Ref<ns::Object>& member) {
        if (test(member)) kept.push_back(member);
    });
    // One step after the walk, so the test saw the list as it was.
    list->removeAllObjects();
    for (auto& member : kept) list->addObject(std::move(member));
}

}  // namespace basalt
