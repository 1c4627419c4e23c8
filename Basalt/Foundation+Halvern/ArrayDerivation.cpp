// Copies of a list with one change applied.
#include "Basalt/Foundation+Halvern/ArrayDerivation.hpp"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "Basalt/Foundation+Halvern/ArrayWalk.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/IndexSet.hpp"
#include "platform/foundation/OrderedSet.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

[[noreturn]] void raiseBeyondBounds(const char* operation, std::size_t index, std::size_t count) {
    ns::Exception::raise(ns::NSRangeException, std::string(operation) + ": index " + std::to_string(index) +
                                                   " beyond bounds [0 .. " + std::to_string(count) + "]");
}

void requirePresent(const ns::Ref<ns::Object>& object, const char* operation) {
    if (!object)
        ns::Exception::raise(ns::NSInvalidArgumentException, std::string(operation) + ": object cannot be nil");
}

ns::Ref<ns::Array> slice(const ns::Array& list, std::size_t from, std::size_t to) {
    const auto begin = list.objects().begin();
    return ns::Array::withObjects(
        ns::Array::Storage(begin + static_cast<std::ptrdiff_t>(from), begin + static_cast<std::ptrdiff_t>(to)));
}

// The members of a list, a set or an ordered set, by identity.
std::unordered_set<const ns::Object*> identitiesOf(const ns::Object& collection) {
    std::unordered_set<const ns::Object*> identities;
    if (const auto* list = dynamic_cast<const ns::Array*>(&collection)) {
        for (const auto& member : *list) identities.insert(member.get());
    } else if (const auto* members = dynamic_cast<const ns::Set*>(&collection)) {
        for (const auto& member : members->members()) identities.insert(member.get());
    } else if (const auto* ordered = dynamic_cast<const ns::OrderedSet*>(&collection)) {
        for (const auto& member : *ordered) identities.insert(member.get());
    } else {
        ns::Exception::raise(
            ns::NSInvalidArgumentException,
            "arrayByRemovingObjectsIdenticalTo: a " + std::string(collection.className()) + " is not a collection");
    }
    return identities;
}

ns::Ref<ns::Array> withoutMembers(const ns::Array& list, const std::unordered_set<const ns::Object*>& identities) {
    ns::Array::Storage kept;
    std::copy_if(list.begin(), list.end(), std::back_inserter(kept),
                 [&](const ns::Ref<ns::Object>& member) { return identities.count(member.get()) == 0; });
    return ns::Array::withObjects(std::move(kept));
}

ns::Ref<ns::Object> valueOfMemberForKey(const ns::Ref<ns::Object>& member, const ns::String& key) {
    if (const auto* dictionary = dynamic_cast<const ns::Dictionary*>(member.get()))
        return dictionary->objectForKey(key.view());
    return member->valueForKey(key);
}

}  // namespace

ns::Ref<ns::Array> arrayByAddingNewObject(const ns::Ref<ns::Array>& list, const ns::Ref<ns::Object>& object) {
    if (!list) return nullptr;
    requirePresent(object, "-[NSArray arrayByAddingObject:]");
    if (list->containsObject(object)) return list;
    auto members = list->objects();
    members.push_back(object);
    return ns::Array::withObjects(std::move(members));
}

ns::Ref<ns::Array> arrayByRemovingObjectIdenticalTo(const ns::Ref<ns::Array>& list, const ns::Ref<ns::Object>& object) {
    if (!list) return nullptr;
    return withoutMembers(*list, {object.get()});
}

ns::Ref<ns::Array> arrayByRemovingObjectsIdenticalTo(const ns::Ref<ns::Array>& list,
                                                     const ns::Ref<ns::Object>& collection) {
    if (!list) return nullptr;
    return collection ? withoutMembers(*list, identitiesOf(*collection)) : ns::cast<ns::Array>(list->copy());
}

ns::Ref<ns::Array> arrayByRemovingObjectsAtIndexes(const ns::Ref<ns::Array>& list,
                                                   const ns::Ref<ns::IndexSet>& indexes) {
    if (!list) return nullptr;
    if (!indexes) return ns::cast<ns::Array>(list->copy());
    if (indexes->count() != 0 && indexes->lastIndex() >= list->count())
        raiseBeyondBounds("-[NSMutableArray removeObjectsAtIndexes:]", indexes->lastIndex(), list->count());
    ns::Array::Storage kept;
    for (std::size_t i = 0; i < list->count(); ++i)
        if (!indexes->containsIndex(i)) kept.push_back(list->objects()[i]);
    return ns::Array::withObjects(std::move(kept));
}

ns::Ref<ns::Array> arrayByRemovingObjectAtIndex(const ns::Ref<ns::Array>& list, std::size_t index) {
    if (!list) return nullptr;
    if (index >= list->count()) raiseBeyondBounds("-[NSMutableArray removeObjectAtIndex:]", index, list->count());
    auto members = list->objects();
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(index));
    return ns::Array::withObjects(std::move(members));
}

ns::Ref<ns::Array> arrayByReplacingObject(const ns::Ref<ns::Array>& list, const ns::Ref<ns::Object>& old,
                                          const ns::Ref<ns::Object>& replacement) {
    if (!list) return nullptr;
    const std::size_t index = list->indexOfObject(old);
    if (index == ns::NSNotFound)
        raiseBeyondBounds("-[NSMutableArray replaceObjectAtIndex:withObject:]", index, list->count());
    requirePresent(replacement, "-[NSMutableArray replaceObjectAtIndex:withObject:]");
    auto members = list->objects();
    members[index] = replacement;
    return ns::Array::withObjects(std::move(members));
}

ns::Ref<ns::Array> subarrayFromIndex(const ns::Ref<ns::Array>& list, std::size_t index) {
    if (!list) return nullptr;
    if (index > list->count()) raiseBeyondBounds("-[NSArray subarrayWithRange:]", index, list->count());
    return slice(*list, index, list->count());
}

ns::Ref<ns::Array> subarrayToIndex(const ns::Ref<ns::Array>& list, std::size_t index) {
    if (!list) return nullptr;
    if (index > list->count()) raiseBeyondBounds("-[NSArray subarrayWithRange:]", index, list->count());
    return slice(*list, 0, index);
}

ns::Ref<ns::Array> sortedArrayByKey(const ns::Ref<ns::Array>& list, const ns::Ref<ns::String>& key) {
    return sortedArrayByKey(list, key, true);
}

ns::Ref<ns::Array> sortedArrayByKey(const ns::Ref<ns::Array>& list, const ns::Ref<ns::String>& key, bool ascending) {
    if (!list) return nullptr;
    // Each member's value is read once, before any comparison; without a
    // key the members themselves are compared.
    std::vector<std::pair<ns::Ref<ns::Object>, ns::Ref<ns::Object>>> keyed;
    keyed.reserve(list->count());
    detail::walk(*list, [&](const ns::Ref<ns::Object>& member) {
        keyed.emplace_back(key ? valueOfMemberForKey(member, *key) : member, member);
    });
    const auto orders = [](const ns::Ref<ns::Object>& a, const ns::Ref<ns::Object>& b) {
        if (!a || !b) return !a && b;  // absent first
        return a->compare(*b) == ns::ComparisonResult::Ascending;
    };
    std::stable_sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
        return ascending ? orders(a.first, b.first) : orders(b.first, a.first);
    });
    ns::Array::Storage members;
    members.reserve(keyed.size());
    for (auto& [value, member] : keyed) members.push_back(std::move(member));
    return ns::Array::withObjects(std::move(members));
}

}  // namespace basalt
