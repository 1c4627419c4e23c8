// Ordered sets: a list of members with a hash index beside it, so that
// membership is answered without a walk.
#include "platform/foundation/OrderedSet.hpp"

#include <string>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

OrderedSet::OrderedSet(Passkey, Members members) {
    members_.reserve(members.size());
    for (auto& member : members) add(std::move(member));
}

Ref<OrderedSet> OrderedSet::orderedSet() { return std::make_shared<OrderedSet>(Passkey(), Members()); }

Ref<OrderedSet> OrderedSet::withArray(const Array& objects) {
    return std::make_shared<OrderedSet>(Passkey(), objects.objects());
}

const Ref<Object>& OrderedSet::objectAtIndex(std::size_t index) const {
    if (index >= members_.size())
        Exception::raise(NSRangeException, "-[NSOrderedSet objectAtIndex:]: index " + std::to_string(index) +
                                               " beyond bounds [0 .. " + std::to_string(members_.size()) + ")");
    return members_[index];
}

Ref<Array> OrderedSet::array() const { return Array::withObjects(members_); }

std::string_view OrderedSet::className() const { return "NSOrderedSet"; }

Ref<String> OrderedSet::description() const {
    std::u16string text(u"{");
    text.append(array()->description()->view());
    text.push_back(u'}');
    return String::withUnits(std::move(text));
}

bool OrderedSet::isEqual(const Object& other) const {
    const auto* set = dynamic_cast<const OrderedSet*>(&other);
    if (!set || set->members_.size() != members_.size()) return false;
    for (std::size_t i = 0; i < members_.size(); ++i)
        if (!members_[i]->isEqual(*set->members_[i])) return false;
    return true;
}

std::size_t OrderedSet::hash() const { return members_.size(); }

Ref<Object> OrderedSet::copy() const { return self(); }

bool OrderedSet::add(Ref<Object> object) {
    if (!index_.insert(object).second) return false;
    members_.push_back(std::move(object));
    return true;
}

Ref<MutableOrderedSet> MutableOrderedSet::orderedSet() {
    return std::make_shared<MutableOrderedSet>(Passkey(), Members());
}

Ref<MutableOrderedSet> MutableOrderedSet::withOrderedSet(const OrderedSet& other) {
    return std::make_shared<MutableOrderedSet>(Passkey(), other.members());
}

void MutableOrderedSet::addObject(Ref<Object> object) {
    if (!object)
        Exception::raise(NSInvalidArgumentException, "-[NSMutableOrderedSet addObject:]: object cannot be nil");
    add(std::move(object));
}

std::string_view MutableOrderedSet::className() const { return "NSMutableOrderedSet"; }

Ref<Object> MutableOrderedSet::copy() const { return std::make_shared<OrderedSet>(Passkey(), members_); }

}  // namespace ns
