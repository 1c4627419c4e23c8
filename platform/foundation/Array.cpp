// Ordered lists: access, equality, key-value coding and changes.
#include "platform/foundation/Array.hpp"

#include <algorithm>

#include "platform/foundation/CollectionDescription.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

void requirePresent(const Ref<Object>& object, std::string_view operation) {
    if (!object) Exception::raise(NSInvalidArgumentException, std::string(operation) + ": object cannot be nil");
}

[[noreturn]] void raiseIndex(std::string_view operation, std::size_t index, std::size_t count) {
    Exception::raise(NSRangeException, std::string(operation) + ": index " + std::to_string(index) +
                                           " beyond bounds [0 .. " + std::to_string(count) + ")");
}

}  // namespace

Ref<Array> Array::array() { return std::make_shared<Array>(Passkey<Array>(), Storage()); }

Ref<Array> Array::withObjects(Storage objects) {
    for (const auto& object : objects) requirePresent(object, "+[NSArray arrayWithObjects:]");
    return std::make_shared<Array>(Passkey<Array>(), std::move(objects));
}

Ref<Array> Array::withObjects(std::initializer_list<Ref<Object>> objects) { return withObjects(Storage(objects)); }

const Ref<Object>& Array::objectAtIndex(std::size_t index) const {
    if (index >= objects_.size()) raiseIndex("-[NSArray objectAtIndex:]", index, objects_.size());
    return objects_[index];
}

bool Array::containsObject(const Ref<Object>& object) const { return indexOfObject(object) != NSNotFound; }

std::size_t Array::indexOfObject(const Ref<Object>& object) const {
    if (!object) return NSNotFound;
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (ns::isEqual(objects_[i], object)) return i;
    return NSNotFound;
}

std::string_view Array::className() const { return "NSArray"; }

Ref<String> Array::description() const {
    std::u16string out;
    detail::appendNestedDescription(out, *this, 0);
    return String::withUnits(std::move(out));
}

bool Array::isEqual(const Object& other) const {
    const auto* list = dynamic_cast<const Array*>(&other);
    if (!list || list->objects_.size() != objects_.size()) return false;
    for (std::size_t i = 0; i < objects_.size(); ++i)
        if (!ns::isEqual(objects_[i], list->objects_[i])) return false;
    return true;
}

std::size_t Array::hash() const { return objects_.size(); }

Ref<Object> Array::valueForKey(const String& key) const {
    Storage values;
    values.reserve(objects_.size());
    for (const auto& object : objects_) {
        auto value = object->valueForKey(key);
        values.push_back(value ? std::move(value) : std::static_pointer_cast<Object>(Null::null()));
    }
    return std::make_shared<Array>(Passkey<Array>(), std::move(values));
}

Ref<Object> Array::copy() const { return self(); }

Ref<MutableArray> MutableArray::array() { return std::make_shared<MutableArray>(Passkey<MutableArray>(), Storage()); }

Ref<MutableArray> MutableArray::withObjects(Storage objects) {
    for (const auto& object : objects) requirePresent(object, "+[NSMutableArray arrayWithObjects:]");
    return std::make_shared<MutableArray>(Passkey<MutableArray>(), std::move(objects));
}

Ref<MutableArray> MutableArray::withArray(const Array& other) {
    return std::make_shared<MutableArray>(Passkey<MutableArray>(), other.objects());
}

void MutableArray::addObject(Ref<Object> object) {
    requirePresent(object, "-[NSMutableArray addObject:]");
    objects_.push_back(std::move(object));
}

void MutableArray::addObjectsFromArray(const Array& other) {
    objects_.insert(objects_.end(), other.objects().begin(), other.objects().end());
}

void MutableArray::insertObject(Ref<Object> object, std::size_t index) {
    requirePresent(object, "-[NSMutableArray insertObject:atIndex:]");
    if (index > objects_.size()) raiseIndex("-[NSMutableArray insertObject:atIndex:]", index, objects_.size() + 1);
    objects_.insert(objects_.begin() + static_cast<std::ptrdiff_t>(index), std::move(object));
}

void MutableArray::replaceObjectAtIndex(std::size_t index, Ref<Object> object) {
    requirePresent(object, "-[NSMutableArray replaceObjectAtIndex:withObject:]");
    if (index >= objects_.size())
        raiseIndex("-[NSMutableArray replaceObjectAtIndex:withObject:]", index, objects_.size());
    objects_[index] = std::move(object);
}

void MutableArray::removeObjectAtIndex(std::size_t index) {
    if (index >= objects_.size()) raiseIndex("-[NSMutableArray removeObjectAtIndex:]", index, objects_.size());
    objects_.erase(objects_.begin() + static_cast<std::ptrdiff_t>(index));
}

void MutableArray::removeObject(const Ref<Object>& object) {
    if (!object) return;
    std::erase_if(objects_, [&](const Ref<Object>& member) { return ns::isEqual(member, object); });
}

void MutableArray::removeLastObject() {
    if (objects_.empty()) raiseIndex("-[NSMutableArray removeLastObject]", 0, 0);
    objects_.pop_back();
}

std::string_view MutableArray::className() const { return "NSMutableArray"; }

Ref<Object> MutableArray::copy() const { return Array::withObjects(objects_); }

}  // namespace ns
