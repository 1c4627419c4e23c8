// Unordered collections of distinct objects (by isEqual and hash).
#pragma once

#include <initializer_list>
#include <unordered_set>

#include "platform/foundation/Object.hpp"

namespace ns {

class Array;

class Set : public Object {
public:
    using Storage = std::unordered_set<Ref<Object>, ObjectHash, ObjectEqual>;

    Set(Passkey<Set>, Storage members) : members_(std::move(members)) {}

    static Ref<Set> set();
    static Ref<Set> withObjects(std::initializer_list<Ref<Object>> objects);  // raises for absent members
    static Ref<Set> withArray(const Array& objects);
    // Takes over members gathered elsewhere; raises for an absent one.
    static Ref<Set> withStorage(Storage members);

    std::size_t count() const noexcept { return members_.size(); }
    bool containsObject(const Ref<Object>& object) const { return members_.count(object) != 0; }
    Ref<Object> anyObject() const { return members_.empty() ? nullptr : *members_.begin(); }
    Ref<Array> allObjects() const;
    const Storage& members() const noexcept { return members_; }

    std::string_view className() const override;
    Ref<String> description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    // Key-value coding maps the key over the members, into a set.
    Ref<Object> valueForKey(const String& key) const override;
    Ref<Object> copy() const override;

protected:
    explicit Set(Storage members) : members_(std::move(members)) {}

    Storage members_;
};

class MutableSet final : public Set {
public:
    MutableSet(Passkey<MutableSet>, Storage members) : Set(std::move(members)) {}

    static Ref<MutableSet> set();
    static Ref<MutableSet> withSet(const Set& other);

    void addObject(Ref<Object> object);
    void removeObject(const Ref<Object>& object) { members_.erase(object); }
    void removeAllObjects() { members_.clear(); }

    std::string_view className() const override;
    Ref<Object> copy() const override;
};

}  // namespace ns
