// Changeable and unchangeable copies of sets, ordered sets and character
// sets, as lists, texts and dictionaries have them (ArrayConversions.hpp,
// StringConversions.hpp, DictionaryConversions.hpp).
//
// Each copy is new and shares nothing changeable with its receiver. An
// absent receiver gives absent.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class CharacterSet;
class MutableCharacterSet;
class MutableOrderedSet;
class MutableSet;
class OrderedSet;
class Set;
}  // namespace ns

namespace basalt {

ns::Ref<ns::MutableSet> mutableObject(const ns::Ref<ns::Set>& set);
ns::Ref<ns::Set> immutableObject(const ns::Ref<ns::MutableSet>& set);
// The same members in the same order.
ns::Ref<ns::MutableOrderedSet> mutableObject(const ns::Ref<ns::OrderedSet>& set);
ns::Ref<ns::OrderedSet> immutableObject(const ns::Ref<ns::MutableOrderedSet>& set);
// Made through the set's bitmap representation, which covers every plane.
ns::Ref<ns::MutableCharacterSet> mutableObject(const ns::Ref<ns::CharacterSet>& set);
ns::Ref<ns::CharacterSet> immutableObject(const ns::Ref<ns::MutableCharacterSet>& set);

}  // namespace basalt
