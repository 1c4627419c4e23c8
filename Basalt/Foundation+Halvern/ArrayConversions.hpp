// Lists turned into other values: encoded data, sets, a changeable copy,
// joined texts and paths, and reordered or flattened lists. The literal text
// of a list is in ValueLiterals.hpp.
//
// None of these changes the list; lists answered are new and unchangeable
// unless said otherwise. An absent receiver gives absent.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
class Data;
class MutableArray;
class OrderedSet;
class Set;
}  // namespace ns

namespace basalt {

// Compact JSON (JSONSerialization.hpp tells how values map). Members JSON
// cannot represent raise NSInvalidArgumentException; when the encoder
// answers no data or an error, logs "Error: JSON write fails! input %@ data
// %@ err %@" at level 3 and answers absent.
ns::Ref<ns::Data> JSONData(const ns::Ref<ns::Array>& list);
// An XML property list (version 1.0); when the encoder fails, logs
// "Error: XML write fails! input %@ data %@ err %@" at level 3 and answers
// absent.
ns::Ref<ns::Data> XMLData(const ns::Ref<ns::Array>& list);
// The members, each equal one once.
ns::Ref<ns::Set> set(const ns::Ref<ns::Array>& list);
// The members in list order, the first of equal ones kept.
ns::Ref<ns::OrderedSet> orderedSet(const ns::Ref<ns::Array>& list);
ns::Ref<ns::MutableArray> mutableObject(const ns::Ref<ns::Array>& list);
// The members, which must all be texts, one after another; "" for an empty
// list. A member that is not a text raises NSInvalidArgumentException.
ns::Ref<ns::String> string(const ns::Ref<ns::Array>& list);
// The members, which must all be texts, appended as path components from
// "": one "/" between components, so "/usr" and "bin" give "/usr/bin".
ns::Ref<ns::String> path(const ns::Ref<ns::Array>& list);
// The members' descriptions with separator between them; an absent
// separator joins them with nothing.
ns::Ref<ns::String> joined(const ns::Ref<ns::Array>& list, const ns::Ref<ns::String>& separator);
// Ascending by the members' own compare, equal members kept in list order.
// Members that cannot be compared raise NSInvalidArgumentException.
ns::Ref<ns::Array> sorted(const ns::Ref<ns::Array>& list);
ns::Ref<ns::Array> reverseArray(const ns::Ref<ns::Array>& list);
// Every member that is not a list, nested lists of any depth replaced by
// their members, depth first, in order. Sets and dictionaries stay single
// members.
ns::Ref<ns::Array> flattenedArray(const ns::Ref<ns::Array>& list);

// Appends each member of source to target in order, descending into every
// member that is itself a list (changeable or not) instead of appending it.
// The nesting is walked with a stack of its own, so any depth is safe.
void _addArrayContents(const ns::Ref<ns::Array>& source, const ns::Ref<ns::MutableArray>& target);

}  // namespace basalt
