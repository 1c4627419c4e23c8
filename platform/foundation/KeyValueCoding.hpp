// Key paths: reading a value through a chain of keys ("owner.name"), one
// valueForKey step per key, the way the platform's valueForKeyPath does.
//
// An absent value part-way along gives absent. Lists answer a key by mapping
// it over their members, so "children.name" on a list of dictionaries is the
// list of their names. A key that starts with "@" and meets a list or a set is
// a collection operator that takes the rest of the path as its argument:
// "@count", "@sum.price", "@avg.price", "@min.date", "@max.date". The key
// "self" names the object itself, except in a dictionary, where it is an
// entry like any other.
#pragma once

#include <string_view>
#include <vector>

#include "platform/foundation/Object.hpp"

namespace ns {

// A key path split into its keys once, so that reading it many times splits
// nothing. The path with no keys stands for the object itself.
class KeyPath {
public:
    KeyPath() = default;
    // Splits on every "."; "a..b" has an empty middle key, as on the platform.
    explicit KeyPath(std::u16string_view path);

    const std::vector<Ref<String>>& keys() const noexcept { return keys_; }
    bool isSelf() const noexcept { return keys_.empty(); }
    // A path of this one's keys followed by other's.
    KeyPath appending(const KeyPath& other) const;
    // The keys joined with "."; empty for the object itself.
    std::u16string text() const;

private:
    std::vector<Ref<String>> keys_;
};

// The value at path from object. Absent when object or any intermediate value
// is absent; raises NSUndefinedKeyException where a key is not a property of
// the object it is asked of, and NSInvalidArgumentException for an unknown
// collection operator or one whose members are not numbers where it needs
// numbers.
Ref<Object> valueForKeyPath(const Ref<Object>& object, const KeyPath& path);
Ref<Object> valueForKeyPath(const Ref<Object>& object, std::u16string_view path);

}  // namespace ns
