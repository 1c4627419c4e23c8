// Ordered collections of distinct objects (by isEqual and hash): a list in
// which every member occurs once, in the order it was first added.
#pragma once

#include <unordered_set>
#include <vector>

#include "platform/foundation/Object.hpp"

namespace ns {

class Array;

class OrderedSet : public Object {
protected:
    // Construction goes through the factories.
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using Members = std::vector<Ref<Object>>;

    OrderedSet(Passkey, Members members);

    static Ref<OrderedSet> orderedSet();
    // The members of objects in order, each first occurrence kept.
    static Ref<OrderedSet> withArray(const Array& objects);

    std::size_t count() const noexcept { return members_.size(); }
    const Ref<Object>& objectAtIndex(std::size_t index) const;  // NSRangeException
    bool containsObject(const Ref<Object>& object) const { return object && index_.count(object) != 0; }
    Ref<Array> array() const;
    const Members& members() const noexcept { return members_; }
    Members::const_iterator begin() const noexcept { return members_.begin(); }
    Members::const_iterator end() const noexcept { return members_.end(); }

    std::string_view className() const override;
    // "{(" and the members as a list describes them, then ")}".
    Ref<String> description() const override;
    // The same members in the same order.
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    Ref<Object> copy() const override;

protected:
    // Appends object unless an equal member is present; false when it was.
    bool add(Ref<Object> object);

    Members members_;
    std::unordered_set<Ref<Object>, ObjectHash, ObjectEqual> index_;
};

class MutableOrderedSet final : public OrderedSet {
public:
    using OrderedSet::OrderedSet;

    static Ref<MutableOrderedSet> orderedSet();
    static Ref<MutableOrderedSet> withOrderedSet(const OrderedSet& other);

    // Raises NSInvalidArgumentException for an absent object; an equal
    // member already present leaves the set as it is.
    void addObject(Ref<Object> object);

    std::string_view className() const override;
    Ref<Object> copy() const override;
};

}  // namespace ns
