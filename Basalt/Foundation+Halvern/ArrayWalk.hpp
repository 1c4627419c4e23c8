// Walking a list the way the platform's fast enumeration does: in order, and
// with an error when the walk's own callable changes the list under it.
//
// The check compares the element count before each step, so it catches
// elements added or removed; an element replaced in place is not noticed,
// but cannot harm the walk either, since each element is held while it is
// visited.
#pragma once

#include <cstddef>

#include "platform/foundation/Array.hpp"

namespace basalt::detail {

// Raises NSGenericException: list was changed while being walked.
[[noreturn]] void raiseMutatedWhileWalking(const ns::Array& list);
// Raises NSInvalidArgumentException for an absent callable, which the
// operation named cannot run.
void requireCallable(bool present, const char* operation);

// Calls visit with each element in order until it answers true; answers
// whether one did.
template <class Visit>
bool walkUntil(const ns::Array& list, Visit&& visit) {
    const std::size_t count = list.count();
    for (std::size_t i = 0; i < count; ++i) {
        if (list.count() != count) raiseMutatedWhileWalking(list);
        const ns::Ref<ns::Object> element = list.objects()[i];
        if (visit(element)) return true;
    }
    if (list.count() != count) raiseMutatedWhileWalking(list);
    return false;
}

template <class Visit>
void walk(const ns::Array& list, Visit&& visit) {
    walkUntil(list, [&visit](const ns::Ref<ns::Object>& element) {
        visit(element);
        return false;
    });
}

}  // namespace basalt::detail
