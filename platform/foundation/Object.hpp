// The root of the object model: reference-counted objects with identity.
//
// Every object lives behind a Ref (a shared pointer); a null Ref is "absent".
// Identity is pointer identity. Value classes override isEqual, hash, compare
// and description, which is what "%@" prints, and are made only through
// their factories: their constructors take a Passkey of their class.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/base/Passkey.hpp"

namespace ns {

class Object;
class String;

template <class T>
using Ref = std::shared_ptr<T>;

// The result of compare: Ascending when the receiver orders first.
enum class ComparisonResult : int { Ascending = -1, Same = 0, Descending = 1 };

class Object : public std::enable_shared_from_this<Object> {
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    // The class name the platform reports, e.g. "NSString".
    virtual std::string_view className() const;
    // What "%@" inserts; "<ClassName: 0x...>" unless a class says otherwise.
    virtual Ref<String> description() const;
    // Identity, unless a value class compares contents.
    virtual bool isEqual(const Object& other) const;
    virtual std::size_t hash() const;
    // Ordering of comparable values; other classes raise
    // NSInvalidArgumentException.
    virtual ComparisonResult compare(const Object& other) const;
    // Key-value coding: the value of the property named key, which is the
    // answer to the message of that name when the class registered one
    // (MessageSending.hpp): every object has "description" and "self".
    // Other keys raise NSUndefinedKeyException.
    virtual Ref<Object> valueForKey(const String& key) const;
    // An unchangeable copy; unchangeable objects answer themselves.
    virtual Ref<Object> copy() const;

    Ref<Object> self() const { return std::const_pointer_cast<Object>(shared_from_this()); }

private:
    friend void setAssociatedObject(const Object&, const void*, Ref<Object>);
    friend Ref<Object> associatedObject(const Object&, const void*);
    friend void removeAssociatedObjects(const Object&);

    // Set once the object carries an attached value (AssociatedObjects.hpp),
    // so that destroying one that never did costs one load.
    mutable std::atomic<bool> hasAssociations_{false};
};

// Down-casts that answer absent for objects of another class.
template <class T, class U>
Ref<T> cast(const Ref<U>& object) {
    return std::dynamic_pointer_cast<T>(object);
}

template <class T, class U>
bool isKind(const Ref<U>& object) {
    return dynamic_cast<const T*>(object.get()) != nullptr;
}

// isEqual that accepts absent objects: two absent objects are equal, and an
// object is always equal to itself (even not-a-number), as collections
// compare their members.
bool isEqual(const Object* a, const Object* b);
template <class A, class B>
bool isEqual(const Ref<A>& a, const Ref<B>& b) {
    return isEqual(static_cast<const Object*>(a.get()), static_cast<const Object*>(b.get()));
}

// Hash and equality functors for unordered containers keyed by objects.
struct ObjectHash {
    std::size_t operator()(const Ref<Object>& object) const { return object ? object->hash() : 0; }
};
struct ObjectEqual {
    bool operator()(const Ref<Object>& a, const Ref<Object>& b) const { return isEqual(a, b); }
};

}  // namespace ns
