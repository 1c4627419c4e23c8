// Maps from key objects to value objects, unchangeable and changeable. Keys
// are compared with isEqual and hash; keys and values are always present.
#pragma once

#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "platform/foundation/Object.hpp"

namespace ns {

class Array;

// Hash and equality of dictionary keys that also accept a text key as a view,
// so that lookups by text allocate nothing.
struct DictionaryKeyHash {
    using is_transparent = void;
    std::size_t operator()(const Ref<Object>& key) const { return key->hash(); }
    std::size_t operator()(std::u16string_view key) const;
};
struct DictionaryKeyEqual {
    using is_transparent = void;
    bool operator()(const Ref<Object>& a, const Ref<Object>& b) const { return isEqual(a, b); }
    bool operator()(std::u16string_view a, const Ref<Object>& b) const;
    bool operator()(const Ref<Object>& a, std::u16string_view b) const { return (*this)(b, a); }
};

class Dictionary : public Object {
public:
    using Storage = std::unordered_map<Ref<Object>, Ref<Object>, DictionaryKeyHash, DictionaryKeyEqual>;

    Dictionary(Passkey<Dictionary>, Storage entries) : entries_(std::move(entries)) {}

    static Ref<Dictionary> dictionary();
    // Pairs of key and value; raises NSInvalidArgumentException for an absent
    // key or value.
    static Ref<Dictionary> withEntries(std::initializer_list<std::pair<Ref<Object>, Ref<Object>>> entries);
    // Takes over entries built elsewhere, whose keys no one changes; raises
    // like withEntries.
    static Ref<Dictionary> withStorage(Storage entries);

    std::size_t count() const noexcept { return entries_.size(); }
    Ref<Object> objectForKey(const Ref<Object>& key) const;
    Ref<Object> objectForKey(std::u16string_view key) const;
    template <class T>
    Ref<T> objectForKeyAs(std::u16string_view key) const {
        return cast<T>(objectForKey(key));
    }
    Ref<Array> allKeys() const;
    Ref<Array> allValues() const;
    // Keys in ascending order where they can be compared, else in storage order.
    Ref<Array> sortedKeys() const;
    const Storage& entries() const noexcept { return entries_; }

    std::string_view className() const override;
    Ref<String> description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    // Key-value coding reads the entry named key.
    Ref<Object> valueForKey(const String& key) const override;
    Ref<Object> copy() const override;

protected:
    explicit Dictionary(Storage entries) : entries_(std::move(entries)) {}

    Storage entries_;
};

class MutableDictionary final : public Dictionary {
public:
    MutableDictionary(Passkey<MutableDictionary>, Storage entries) : Dictionary(std::move(entries)) {}

    static Ref<MutableDictionary> dictionary();
    static Ref<MutableDictionary> withStorage(Storage entries);
    static Ref<MutableDictionary> withDictionary(const Dictionary& other);

    void setObject(Ref<Object> value, const Ref<Object>& key);
    void setObject(Ref<Object> value, std::u16string_view key);
    void removeObjectForKey(const Ref<Object>& key);
    void removeObjectForKey(std::u16string_view key);
    void removeAllObjects() { entries_.clear(); }
    void addEntriesFromDictionary(const Dictionary& other);

    std::string_view className() const override;
    Ref<Object> copy() const override;
};

}  // namespace ns
