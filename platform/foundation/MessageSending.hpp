// Messages sent by name: the least of the platform's dynamic dispatch that
// callers need, since C++ binds every call when it is compiled.
//
// A message is a Selector with object arguments and an object result, sent
// with sendMessage. It is answered
//
// 1. by a method registered under its name (registerMethods) for the
//    receiver's own class, or else for a class the receiver derives from,
//    the one registered last first;
// 2. otherwise by the forwarder registered the same way (registerForwarder),
//    which gets the message as an Invocation it may rewrite and send on;
// 3. otherwise not at all: NSInvalidArgumentException, "-[NSDictionary
//    title]: unrecognized selector sent to instance 0x...".
//
// The root class answers "description", "self", "copy" and "valueForKey:";
// dictionaries "count", "allKeys", "allValues" and "objectForKey:". A class
// of a caller registers its properties, which is what key-value coding then
// reads and sets: Object::valueForKey sends the message named like the key,
// setValueForKey the message "set<Key>:".
//
// Registration is for start-up (or a class's first use); sending is safe
// from any thread.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Selector.hpp"

namespace ns {

using MessageArguments = std::span<const Ref<Object>>;

// A message as a value: what forwarding hands a forwarder to rewrite.
class Invocation {
public:
    Invocation(Selector selector, std::vector<Ref<Object>> arguments)
        : selector_(selector), arguments_(std::move(arguments)) {}

    Selector selector() const noexcept { return selector_; }
    void setSelector(Selector selector) noexcept { selector_ = selector; }
    const std::vector<Ref<Object>>& arguments() const noexcept { return arguments_; }
    void setArguments(std::vector<Ref<Object>> arguments) { arguments_ = std::move(arguments); }
    const Ref<Object>& returnValue() const noexcept { return returnValue_; }
    void setReturnValue(Ref<Object> value) { returnValue_ = std::move(value); }

    // Sends the message to target and keeps its answer as the return value.
    void invokeWithTarget(const Ref<Object>& target);

private:
    Selector selector_;
    std::vector<Ref<Object>> arguments_;
    Ref<Object> returnValue_;
};

using Method = std::function<Ref<Object>(const Ref<Object>& receiver, MessageArguments arguments)>;
using Forwarder = std::function<void(const Ref<Object>& receiver, Invocation& invocation)>;

namespace detail {

struct ClassKind {
    std::type_index type;
    bool (*isKind)(const Object&);
};

template <class T>
ClassKind classKind() {
    return {typeid(T), [](const Object& object) {
                if constexpr (std::is_same_v<T, Object>)
                    return true;
                else
                    return dynamic_cast<const T*>(&object) != nullptr;
            }};
}

using Methods = std::vector<std::pair<Selector, Method>>;

void addMethods(ClassKind kind, const Methods& methods);
void setForwarder(ClassKind kind, Forwarder forwarder);
// "set" and name with its first letter in upper case, then ":".
std::u16string setterName(std::u16string_view name);
[[noreturn]] void raiseWrongArgument(const Object& receiver, Selector selector, const Object& argument);

}  // namespace detail

// The messages a class T answers by name, to hand to registerMethods.
template <class T>
class MethodTable {
public:
    using TypedMethod = std::function<Ref<Object>(T& receiver, MessageArguments arguments)>;

    // A message; arguments holds one object (or absent) per ":" of name.
    MethodTable& method(std::u16string_view name, TypedMethod call) {
        entries_.emplace_back(Selector::named(name), std::move(call));
        return *this;
    }
    // A property read with getter and, when setter is given, set with the
    // message "set<Name>:" (name with its first letter in upper case). A
    // value of another class than Value raises NSInvalidArgumentException.
    // The setter takes a Ref<Value>, by value or by const reference (a weak
    // property keeps no copy).
    template <class Value, class SetterArgument = Ref<Value>>
    MethodTable& property(std::u16string_view name, Ref<Value> (T::*getter)() const,
                          void (T::*setter)(SetterArgument) = nullptr) {
        static_assert(std::is_same_v<std::remove_cvref_t<SetterArgument>, Ref<Value>>,
                      "a property's setter takes the type its getter answers");
        method(name, [getter](T& receiver, MessageArguments) -> Ref<Object> { return (receiver.*getter)(); });
        if (!setter) return *this;
        const auto setterSelector = Selector::named(detail::setterName(name));
        entries_.emplace_back(setterSelector,
                              [setter, setterSelector](T& receiver, MessageArguments arguments) -> Ref<Object> {
                                  const auto& value = arguments[0];
                                  auto typed = cast<Value>(value);
                                  if (value && !typed) detail::raiseWrongArgument(receiver, setterSelector, *value);
                                  (receiver.*setter)(std::move(typed));
                                  return nullptr;
                              });
        return *this;
    }

    // The methods for any receiver, which the registry has found to be a T.
    detail::Methods untyped() const {
        detail::Methods methods;
        for (const auto& entry : entries_)
            methods.emplace_back(entry.first,
                                 [call = entry.second](const Ref<Object>& receiver, MessageArguments arguments) {
                                     return call(static_cast<T&>(*receiver), arguments);
                                 });
        return methods;
    }

private:
    std::vector<std::pair<Selector, TypedMethod>> entries_;
};

template <class T>
void registerMethods(const MethodTable<T>& table) {
    detail::addMethods(detail::classKind<T>(), table.untyped());
}

// Hands every message that T and its subclasses have no method for to
// forwarder, in place of the unrecognized-selector exception.
template <class T>
void registerForwarder(Forwarder forwarder) {
    detail::setForwarder(detail::classKind<T>(), std::move(forwarder));
}

// Whether receiver's class has a method for selector (forwarding aside).
bool respondsToSelector(const Object& receiver, Selector selector);
// Sends the message; arguments must hold one object (or absent) per ":" of
// the selector's name, or NSInvalidArgumentException is raised.
Ref<Object> sendMessage(const Ref<Object>& receiver, Selector selector, MessageArguments arguments = {});

// Key-value coding's setter: sends "set<Key>:" with value, or raises
// NSUndefinedKeyException when the receiver's class has no such method.
void setValueForKey(const Ref<Object>& receiver, const String& key, Ref<Object> value);

}  // namespace ns
