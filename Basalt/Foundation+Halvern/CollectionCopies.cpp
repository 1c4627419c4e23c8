// Copies of sets through their platform factories; character sets through
// their bitmaps.
#include "Basalt/Foundation+Halvern/CollectionCopies.hpp"

#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/OrderedSet.hpp"
#include "platform/foundation/Set.hpp"

namespace basalt {

ns::Ref<ns::MutableSet> mutableObject(const ns::Ref<ns::Set>& set) {
    return set ? ns::MutableSet::withSet(*set) : nullptr;
}

ns::Ref<ns::Set> immutableObject(const ns::Ref<ns::MutableSet>& set) {
    return set ? ns::Set::withStorage(set->members()) : nullptr;
}

ns::Ref<ns::MutableOrderedSet> mutableObject(const ns::Ref<ns::OrderedSet>& set) {
    return set ? ns::MutableOrderedSet::withOrderedSet(*set) : nullptr;
}

ns::Ref<ns::OrderedSet> immutableObject(const ns::Ref<ns::MutableOrderedSet>& set) {
    return set ? ns::cast<ns::OrderedSet>(set->copy()) : nullptr;
}

ns::Ref<ns::MutableCharacterSet> mutableObject(const ns::Ref<ns::CharacterSet>& set) {
    return set ? ns::MutableCharacterSet::characterSetWithBitmapRepresentation(*set->bitmapRepresentation()) : nullptr;
}

ns::Ref<ns::CharacterSet> immutableObject(const ns::Ref<ns::MutableCharacterSet>& set) {
    return set ? ns::CharacterSet::characterSetWithBitmapRepresentation(*set->bitmapRepresentation()) : nullptr;
}

}  // namespace basalt
