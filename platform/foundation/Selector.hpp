// Message names as the object runtime keeps them: each name is registered
// the first time it is asked for and kept for the life of the process, so
// two selectors of one name are the same selector and compare by identity.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {

class Selector {
public:
    // The selector named name, registered on first use; from any thread.
    static Selector named(std::u16string_view name);

    const Ref<String>& name() const noexcept { return *name_; }
    // One argument per ":" in the name: "setValue:forKey:" takes two.
    std::size_t argumentCount() const noexcept;

    friend bool operator==(Selector a, Selector b) noexcept { return a.name_ == b.name_; }

    struct Hash {
        std::size_t operator()(Selector selector) const noexcept { return std::hash<const void*>{}(selector.name_); }
    };

private:
    explicit Selector(const Ref<String>* name) : name_(name) {}

    const Ref<String>* name_;
};

Selector NSSelectorFromString(const String& name);
Ref<String> NSStringFromSelector(Selector selector);

}  // namespace ns
