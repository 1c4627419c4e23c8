// What every object gets: values attached to it under key objects, the
// object itself as id, and construction of an instance of a class from a
// dictionary of its property values.
//
// Attached values stand on the platform's attached-object service
// (AssociatedObjects.hpp): keys are compared by identity (the same key
// object, whatever its text), values are held strongly until they are
// replaced, removed or the object is destroyed, and each read and write of
// one attachment is atomic, from any thread. An absent receiver carries
// nothing: setting does nothing and reading answers absent.
#pragma once

#include <concepts>

#include "platform/foundation/Object.hpp"

namespace ns {
class Dictionary;
}  // namespace ns

namespace basalt {

// The key of setAssociatedValue and associatedValue without a key: one
// fixed text object, "HalvernAssociatedValue".
const ns::Ref<ns::String>& defaultAssociatedValueKey();

// Attaches value under key, replacing an earlier value; an absent value
// removes the attachment.
void setAssociatedValue(const ns::Ref<ns::Object>& object, const ns::Ref<ns::Object>& value,
                        const ns::Ref<ns::Object>& key);
ns::Ref<ns::Object> associatedValueForKey(const ns::Ref<ns::Object>& object, const ns::Ref<ns::Object>& key);
// The same under defaultAssociatedValueKey().
void setAssociatedValue(const ns::Ref<ns::Object>& object, const ns::Ref<ns::Object>& value);
ns::Ref<ns::Object> associatedValue(const ns::Ref<ns::Object>& object);

// The receiver itself.
template <class T>
const ns::Ref<T>& id(const ns::Ref<T>& object) {
    return object;
}

namespace detail {
void setProperties(const ns::Ref<ns::Object>& instance, const ns::Ref<ns::Dictionary>& properties);
}  // namespace detail

// A new T made by its plain initialiser, with the property named by each
// key of properties set to the key's value through key-value coding
// (ns::setValueForKey), in the dictionary's order. A key that names no
// settable property of T raises NSUndefinedKeyException, a key that is not
// a text NSInvalidArgumentException. T registers its properties with
// ns::registerMethods (MessageSending.hpp).
template <class T>
requires std::derived_from<T, ns::Object> && std::default_initializable<T> ns::Ref<T> newWith(
    const ns::Ref<ns::Dictionary>& properties) {
    auto instance = std::make_shared<T>();
    detail::setProperties(instance, properties);
    return instance;
}

}  // namespace basalt
