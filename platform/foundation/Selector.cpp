// The registry of message names: one text per name, never released, so a
// selector can hold its address.
#include "platform/foundation/Selector.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/foundation/String.hpp"

namespace ns {

Selector Selector::named(std::u16string_view name) {
    struct Registry {
        std::mutex mutex;
        // Elements of an unordered map keep their addresses as it grows.
        std::unordered_map<std::u16string, Ref<String>> names;
    };
    static auto* registry = new Registry;  // selectors outlive static destruction
    const std::lock_guard lock(registry->mutex);
    auto found = registry->names.find(std::u16string(name));
    if (found == registry->names.end())
        found = registry->names.emplace(std::u16string(name), String::withUnits(name)).first;
    return Selector(&found->second);
}

std::size_t Selector::argumentCount() const noexcept {
    const auto text = name()->view();
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), u':'));
}

Selector NSSelectorFromString(const String& name) { return Selector::named(name.view()); }

Ref<String> NSStringFromSelector(Selector selector) { return selector.name(); }

}  // namespace ns
