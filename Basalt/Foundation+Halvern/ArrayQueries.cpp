// Membership, emptiness, guarded access and the search by entry.
#include "Basalt/Foundation+Halvern/ArrayQueries.hpp"

#include "Basalt/Foundation+Halvern/ArrayWalk.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

bool contains(const ns::Ref<ns::Array>& list, const ns::Ref<ns::Object>& object) {
    return list && list->containsObject(object);
}

bool empty(const ns::Ref<ns::Array>& list) { return list && list->isEmpty(); }

ns::Ref<ns::Object> safeObjectAtIndex(const ns::Ref<ns::Array>& list, std::size_t index) {
    return list && index < list->count() ? list->objects()[index] : nullptr;
}

bool containsDictionaryWithKey(const ns::Ref<ns::Array>& list, const ns::Ref<ns::String>& key,
                               const ns::Ref<ns::Object>& value) {
    if (!list || !key) return false;
    return detail::walkUntil(*list, [&](const ns::Ref<ns::Object>& member) {
        const auto* dictionary = dynamic_cast<const ns::Dictionary*>(member.get());
        const auto found = dictionary ? dictionary->objectForKey(key->view()) : member->valueForKey(*key);
        return found && value && found->isEqual(*value);
    });
}

}  // namespace basalt
