// Changes to a changeable list in place: guarded appends, moves, removal by
// test or predicate, and in-place map and filter.
//
// Index arguments beyond the list raise NSRangeException, an absent
// callable NSInvalidArgumentException. An absent receiver does nothing and
// answers absent.
#pragma once

#include <cstddef>
#include <functional>

#include "Basalt/Foundation+Halvern/ArrayTransformations.hpp"
#include "platform/foundation/Format.hpp"
#include "platform/foundation/Object.hpp"
#include "platform/foundation/Predicate.hpp"

namespace ns {
class Array;
class MutableArray;
}  // namespace ns

namespace basalt {

// An element, its index, and a flag the test sets to end the search.
using ArrayPositionTest = std::function<bool(const ns::Ref<ns::Object>&, std::size_t, bool*)>;

// A new unchangeable list with the same members.
ns::Ref<ns::Array> immutableObject(const ns::Ref<ns::MutableArray>& list);
// Appends object when it is present.
void addObjectSafely(const ns::Ref<ns::MutableArray>& list, const ns::Ref<ns::Object>& object);
// Appends object when it is present and no member equals it.
void addNewObject(const ns::Ref<ns::MutableArray>& list, const ns::Ref<ns::Object>& object);
// Removes the member at index 0; an empty list raises NSRangeException.
void removeFirstObject(const ns::Ref<ns::MutableArray>& list);
// Takes the member at from out, then inserts it at to when to is below the
// new count, else appends it: it ends at to, or last when to is at or
// beyond the last position.
void moveObjectAtIndex(const ns::Ref<ns::MutableArray>& list, std::size_t from, std::size_t to);
// Removes the first member the test is true for; the test may set its flag
// to stop before one is found.
void removeObjectPassingTest(const ns::Ref<ns::MutableArray>& list, const ArrayPositionTest& test);
// Replaces each member, from index 0, by the mapper's result for it; the
// count is read again before each step. An absent result raises
// NSInvalidArgumentException.
void map(const ns::Ref<ns::MutableArray>& list, const ArrayMapper& mapper);
// Removes every member the test is false for. The test sees each member of
// the list as it was before the call exactly once; the removal is one step
// after the walk.
void filter(const ns::Ref<ns::MutableArray>& list, const ArrayTest& test);

// Keeps only the members that satisfy the predicate of format with
// arguments.
template <class... Arguments>
void filterUsingPredicateString(const ns::Ref<ns::MutableArray>& list, const ns::FormatText& format,
                                const Arguments&... arguments) {
    if (!list) return;
    const auto predicate = ns::Predicate::predicateWithFormat(format, arguments...);
    filter(list, [&predicate](const ns::Ref<ns::Object>& member) { return predicate->evaluateWithObject(member); });
}

}  // namespace basalt
