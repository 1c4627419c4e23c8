// Key-value maps: lookup by object or by text, equality and changes.
#include "platform/foundation/Dictionary.hpp"

#include <algorithm>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/CollectionDescription.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

void requireEntry(const Ref<Object>& value, const Ref<Object>& key, std::string_view operation) {
    if (!key) Exception::raise(NSInvalidArgumentException, std::string(operation) + ": key cannot be nil");
    if (!value) Exception::raise(NSInvalidArgumentException, std::string(operation) + ": object cannot be nil");
}

}  // namespace

std::size_t DictionaryKeyHash::operator()(std::u16string_view key) const {
    return std::hash<std::u16string_view>{}(key);
}

bool DictionaryKeyEqual::operator()(std::u16string_view a, const Ref<Object>& b) const {
    const auto* text = dynamic_cast<const String*>(b.get());
    return text && text->view() == a;
}

Ref<Dictionary> Dictionary::dictionary() { return withStorage(Storage()); }

Ref<Dictionary> Dictionary::withEntries(std::initializer_list<std::pair<Ref<Object>, Ref<Object>>> entries) {
    Storage storage;
    for (const auto& [key, value] : entries) {
        requireEntry(value, key, "+[NSDictionary dictionaryWithObjects:forKeys:]");
        storage.insert_or_assign(key->copy(), value);
    }
    return withStorage(std::move(storage));
}

Ref<Dictionary> Dictionary::withStorage(Storage entries) {
    for (const auto& [key, value] : entries) requireEntry(value, key, "+[NSDictionary dictionaryWithDictionary:]");
    return std::make_shared<Dictionary>(Passkey<Dictionary>(), std::move(entries));
}

Ref<Object> Dictionary::objectForKey(const Ref<Object>& key) const {
    if (!key) return nullptr;
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second;
}

Ref<Object> Dictionary::objectForKey(std::u16string_view key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second;
}

Ref<Array> Dictionary::allKeys() const {
    Array::Storage keys;
    keys.reserve(entries_.size());
    for (const auto& entry : entries_) keys.push_back(entry.first);
    return Array::withObjects(std::move(keys));
}

Ref<Array> Dictionary::allValues() const {
    Array::Storage values;
    values.reserve(entries_.size());
    for (const auto& entry : entries_) values.push_back(entry.second);
    return Array::withObjects(std::move(values));
}

Ref<Array> Dictionary::sortedKeys() const {
    Array::Storage keys = allKeys()->objects();
    const bool allText =
        std::all_of(keys.begin(), keys.end(), [](const Ref<Object>& key) { return isKind<String>(key); });
    if (allText)
        std::sort(keys.begin(), keys.end(), [](const Ref<Object>& a, const Ref<Object>& b) {
            return a->compare(*b) == ComparisonResult::Ascending;
        });
    return Array::withObjects(std::move(keys));
}

std::string_view Dictionary::className() const { return "NSDictionary"; }

Ref<String> Dictionary::description() const {
    std::u16string out;
    detail::appendNestedDescription(out, *this, 0);
    return String::withUnits(std::move(out));
}

bool Dictionary::isEqual(const Object& other) const {
    const auto* map = dynamic_cast<const Dictionary*>(&other);
    if (!map || map->entries_.size() != entries_.size()) return false;
    for (const auto& [key, value] : entries_) {
        const auto found = map->entries_.find(key);
        if (found == map->entries_.end() || !ns::isEqual(found->second, value)) return false;
    }
    return true;
}

std::size_t Dictionary::hash() const { return entries_.size(); }

Ref<Object> Dictionary::valueForKey(const String& key) const { return objectForKey(key.view()); }

Ref<Object> Dictionary::copy() const { return self(); }

Ref<MutableDictionary> MutableDictionary::dictionary() { return withStorage(Storage()); }

Ref<MutableDictionary> MutableDictionary::withStorage(Storage entries) {
    for (const auto& [key, value] : entries)
        requireEntry(value, key, "+[NSMutableDictionary dictionaryWithDictionary:]");
    return std::make_shared<MutableDictionary>(Passkey<MutableDictionary>(), std::move(entries));
}

Ref<MutableDictionary> MutableDictionary::withDictionary(const Dictionary& other) {
    return withStorage(other.entries());
}

void MutableDictionary::setObject(Ref<Object> value, const Ref<Object>& key) {
    requireEntry(value, key, "-[NSMutableDictionary setObject:forKey:]");
    // Keys are copied, so a changeable key changed later cannot corrupt the map.
    entries_.insert_or_assign(key->copy(), std::move(value));
}

void MutableDictionary::setObject(Ref<Object> value, std::u16string_view key) {
    setObject(std::move(value), String::withUnits(key));
}

void MutableDictionary::removeObjectForKey(const Ref<Object>& key) {
    if (key) entries_.erase(key);
}

void MutableDictionary::removeObjectForKey(std::u16string_view key) {
    const auto found = entries_.find(key);
    if (found != entries_.end()) entries_.erase(found);
}

void MutableDictionary::addEntriesFromDictionary(const Dictionary& other) {
    for (const auto& [key, value] : other.entries()) entries_.insert_or_assign(key, value);
}

std::string_view MutableDictionary::className() const { return "NSMutableDictionary"; }

Ref<Object> MutableDictionary::copy() const { return Dictionary::withStorage(entries_); }

}  // namespace ns
