// New lists made from a list with one change: an element added, removed or
// replaced, a part cut out, an order by key, a predicate applied.
//
// The receiver never changes; the result is a new unchangeable list (or, for
// arrayByAddingNewObject, possibly the receiver itself). Index arguments
// beyond the list raise NSRangeException, as the platform does; an absent
// receiver gives absent.
#pragma once

#include <cstddef>

#include "Basalt/Foundation+Halvern/ArrayTransformations.hpp"
#include "platform/foundation/Format.hpp"
#include "platform/foundation/Object.hpp"
#include "platform/foundation/Predicate.hpp"

namespace ns {
class Array;
class IndexSet;
}  // namespace ns

namespace basalt {

// The receiver itself when a member equals object, else a copy with object
// appended. An absent object raises NSInvalidArgumentException.
ns::Ref<ns::Array> arrayByAddingNewObject(const ns::Ref<ns::Array>& list, const ns::Ref<ns::Object>& object);
// Without every member that is object itself; equal members that are other
// objects stay.
ns::Ref<ns::Array> arrayByRemovingObjectIdenticalTo(const ns::Ref<ns::Array>& list, const ns::Ref<ns::Object>& object);
// Without every member identical to a member of collection: a list, a set
// or an ordered set (any other object raises NSInvalidArgumentException).
ns::Ref<ns::Array> arrayByRemovingObjectsIdenticalTo(const ns::Ref<ns::Array>& list,
                                                     const ns::Ref<ns::Object>& collection);
ns::Ref<ns::Array> arrayByRemovingObjectsAtIndexes(const ns::Ref<ns::Array>& list,
                                                   const ns::Ref<ns::IndexSet>& indexes);
ns::Ref<ns::Array> arrayByRemovingObjectAtIndex(const ns::Ref<ns::Array>& list, std::size_t index);
// The first member equal to old replaced by replacement. No such member
// raises NSRangeException, an absent replacement NSInvalidArgumentException.
ns::Ref<ns::Array> arrayByReplacingObject(const ns::Ref<ns::Array>& list, const ns::Ref<ns::Object>& old,
                                          const ns::Ref<ns::Object>& replacement);
// The members from index to the end; empty when index is the count.
ns::Ref<ns::Array> subarrayFromIndex(const ns::Ref<ns::Array>& list, std::size_t index);
// The members before index: a plain prefix of index members; empty for 0,
// the whole list when index is the count. Beyond the count raises
// NSRangeException, as subarrayFromIndex does.
ns::Ref<ns::Array> subarrayToIndex(const ns::Ref<ns::Array>& list, std::size_t index);
// By each member's value for key (a dictionary's entry, else its key-value
// lookup), compared with compare; members without a value come first when
// ascending. Members with equal values keep their order. Without a key the
// members themselves are compared.
ns::Ref<ns::Array> sortedArrayByKey(const ns::Ref<ns::Array>& list, const ns::Ref<ns::String>& key);
ns::Ref<ns::Array> sortedArrayByKey(const ns::Ref<ns::Array>& list, const ns::Ref<ns::String>& key, bool ascending);

// The members that satisfy the predicate of format with arguments
// (Predicate.hpp tells the syntax); a format that does not parse raises
// NSInvalidArgumentException.
template <class... Arguments>
ns::Ref<ns::Array> filteredUsingPredicateString(const ns::Ref<ns::Array>& list, const ns::FormatText& format,
                                                const Arguments&... arguments) {
    if (!list) return nullptr;
    const auto predicate = ns::Predicate::predicateWithFormat(format, arguments...);
    return filtered(list,
                    [&predicate](const ns::Ref<ns::Object>& member) { return predicate->evaluateWithObject(member); });
}

}  // namespace basalt
