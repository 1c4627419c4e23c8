// Ordered lists of objects, unchangeable and changeable. Lists hold present
// objects only; inserting an absent one raises NSInvalidArgumentException.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/foundation/Object.hpp"
#include "platform/foundation/Range.hpp"

namespace ns {

class Array : public Object {
public:
    using Storage = std::vector<Ref<Object>>;

    Array(Passkey<Array>, Storage objects) : objects_(std::move(objects)) {}

    static Ref<Array> array();
    static Ref<Array> withObjects(Storage objects);  // raises for absent members
    static Ref<Array> withObjects(std::initializer_list<Ref<Object>> objects);

    std::size_t count() const noexcept { return objects_.size(); }
    bool isEmpty() const noexcept { return objects_.empty(); }
    const Ref<Object>& objectAtIndex(std::size_t index) const;  // NSRangeException
    Ref<Object> firstObject() const { return objects_.empty() ? nullptr : objects_.front(); }
    Ref<Object> lastObject() const { return objects_.empty() ? nullptr : objects_.back(); }
    bool containsObject(const Ref<Object>& object) const;
    std::size_t indexOfObject(const Ref<Object>& object) const;  // NSNotFound when missing
    const Storage& objects() const noexcept { return objects_; }
    Storage::const_iterator begin() const noexcept { return objects_.begin(); }
    Storage::const_iterator end() const noexcept { return objects_.end(); }

    // The member at index as T, or absent when it is of another class.
    template <class T>
    Ref<T> objectAtIndexAs(std::size_t index) const {
        return cast<T>(objectAtIndex(index));
    }

    std::string_view className() const override;
    Ref<String> description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    // Key-value coding maps the key over the members.
    Ref<Object> valueForKey(const String& key) const override;
    Ref<Object> copy() const override;

protected:
    explicit Array(Storage objects) : objects_(std::move(objects)) {}

    Storage objects_;
};

class MutableArray final : public Array {
public:
    MutableArray(Passkey<MutableArray>, Storage objects) : Array(std::move(objects)) {}

    static Ref<MutableArray> array();
    static Ref<MutableArray> withObjects(Storage objects);  // raises for absent members
    static Ref<MutableArray> withArray(const Array& other);

    void addObject(Ref<Object> object);
    void addObjectsFromArray(const Array& other);
    void insertObject(Ref<Object> object, std::size_t index);
    void replaceObjectAtIndex(std::size_t index, Ref<Object> object);
    void removeObjectAtIndex(std::size_t index);
    void removeObject(const Ref<Object>& object);  // every equal member
    void removeLastObject();
    void removeAllObjects() { objects_.clear(); }

    std::string_view className() const override;
    Ref<Object> copy() const override;
};

}  // namespace ns
