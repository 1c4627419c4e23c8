// Attached values as thin calls of the platform's service, keyed by the key
// object's address; and the property setting of newWith.
#include "Basalt/Foundation+Halvern/ObjectExtensions.hpp"

#include <string>

#include "platform/foundation/AssociatedObjects.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/MessageSending.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

const ns::Ref<ns::String>& defaultAssociatedValueKey() {
    static const auto* const key = new ns::Ref<ns::String>(ns::String::withUnits(u"HalvernAssociatedValue"));
    return *key;
}

void setAssociatedValue(const ns::Ref<ns::Object>& object, const ns::Ref<ns::Object>& value,
                        const ns::Ref<ns::Object>& key) {
    if (object) ns::setAssociatedObject(*object, key.get(), value);
}

ns::Ref<ns::Object> associatedValueForKey(const ns::Ref<ns::Object>& object, const ns::Ref<ns::Object>& key) {
    return object ? ns::associatedObject(*object, key.get()) : nullptr;
}

void setAssociatedValue(const ns::Ref<ns::Object>& object, const ns::Ref<ns::Object>& value) {
    setAssociatedValue(object, value, defaultAssociatedValueKey());
}

ns::Ref<ns::Object> associatedValue(const ns::Ref<ns::Object>& object) {
    return associatedValueForKey(object, defaultAssociatedValueKey());
}

namespace detail {

void setProperties(const ns::Ref<ns::Object>& instance, const ns::Ref<ns::Dictionary>& properties) {
    if (!properties) return;
    for (const auto& [key, value] : properties->entries()) {
        const auto* name = dynamic_cast<const ns::String*>(key.get());
        if (!name)
            ns::Exception::raise(ns::NSInvalidArgumentException,
                                 "newWith: a property name is a " + std::string(key->className()) + ", not a text");
        ns::setValueForKey(instance, *name, value);
    }
}

}  // namespace detail

}  // namespace basalt
