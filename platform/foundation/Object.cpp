// Identity-based defaults of the root object.
#include "platform/foundation/Object.hpp"

#include <cinttypes>
#include <cstdio>

#include "platform/foundation/AssociatedObjects.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/MessageSending.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

Object::~Object() { removeAssociatedObjects(*this); }

std::string_view Object::className() const { return "NSObject"; }

// Appended piece by piece: g++ 12 at -O3 takes a one-character literal put in
// front of a std::string for an overlapping copy (GCC bug 105329).
Ref<String> Object::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    std::string text("<");
    text.append(className()).append(": ").append(address).push_back('>');
    return String::withUTF8Lossy(text);
}

bool Object::isEqual(const Object& other) const { return this == &other; }

std::size_t Object::hash() const { return reinterpret_cast<std::uintptr_t>(this); }

ComparisonResult Object::compare(const Object& other) const {
    Exception::raise(NSInvalidArgumentException, "-[" + std::string(className()) + " compare:]: cannot compare to " +
                                                     std::string(other.className()));
}

Ref<Object> Object::valueForKey(const String& key) const {
    const auto getter = Selector::named(key.view());
    if (getter.argumentCount() == 0 && respondsToSelector(*this, getter)) return sendMessage(self(), getter);
    Exception::raise(NSUndefinedKeyException, "[<" + std::string(className()) +
                                                  "> valueForUndefinedKey:]: this class is not key value "
                                                  "coding-compliant for the key " +
                                                  key.UTF8String() + ".");
}

Ref<Object> Object::copy() const { return self(); }

bool isEqual(const Object* a, const Object* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    return a->isEqual(*b);
}

}  // namespace ns
