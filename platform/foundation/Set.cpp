// Unordered collections of distinct objects.
#include "platform/foundation/Set.hpp"

#include "platform/foundation/Array.hpp"
#include "platform/foundation/CollectionDescription.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

Ref<Set> Set::set() { return withStorage(Storage()); }

Ref<Set> Set::withObjects(std::initializer_list<Ref<Object>> objects) {
    Storage members;
    for (const auto& object : objects) {
        if (!object) Exception::raise(NSInvalidArgumentException, "+[NSSet setWithObjects:]: object cannot be nil");
        members.insert(object);
    }
    return withStorage(std::move(members));
}

Ref<Set> Set::withArray(const Array& objects) { return withStorage(Storage(objects.begin(), objects.end())); }

Ref<Set> Set::withStorage(Storage members) {
    if (members.count(nullptr) != 0)
        Exception::raise(NSInvalidArgumentException, "+[NSSet setWithSet:]: object cannot be nil");
    return std::make_shared<Set>(Passkey<Set>(), std::move(members));
}

Ref<Array> Set::allObjects() const { return Array::withObjects(Array::Storage(members_.begin(), members_.end())); }

std::string_view Set::className() const { return "NSSet"; }

Ref<String> Set::description() const {
    std::u16string out;
    detail::appendNestedDescription(out, *this, 0);
    return String::withUnits(std::move(out));
}

bool Set::isEqual(const Object& other) const {
    const auto* set = dynamic_cast<const Set*>(&other);
    if (!set || set->members_.size() != members_.size()) return false;
    for (const auto& member : members_)
        if (!set->containsObject(member)) return false;
    return true;
}

std::size_t Set::hash() const { return members_.size(); }

Ref<Object> Set::valueForKey(const String& key) const {
    Storage values;
    for (const auto& member : members_) {
        auto value = member->valueForKey(key);
        values.insert(value ? std::move(value) : std::static_pointer_cast<Object>(Null::null()));
    }
    return withStorage(std::move(values));
}

Ref<Object> Set::copy() const { return self(); }

Ref<MutableSet> MutableSet::set() { return std::make_shared<MutableSet>(Passkey<MutableSet>(), Storage()); }

Ref<MutableSet> MutableSet::withSet(const Set& other) {
    return std::make_shared<MutableSet>(Passkey<MutableSet>(), other.members());
}

void MutableSet::addObject(Ref<Object> object) {
    if (!object) Exception::raise(NSInvalidArgumentException, "-[NSMutableSet addObject:]: object cannot be nil");
    members_.insert(std::move(object));
}

std::string_view MutableSet::className() const { return "NSMutableSet"; }

Ref<Object> MutableSet::copy() const { return Set::withStorage(members_); }

}  // namespace ns
