// Multi-string replacement in a mark phase and a resolve phase, each pass
// one literal replacement of the whole text per entry.
#include "Basalt/Foundation+Halvern/StringMultipleReplacing.hpp"

#include <vector>

#include "Basalt/Basalt/SourceGroups.hpp"
#include "Basalt/Foundation+Halvern/ReplacementMarker.hpp"
#include "Basalt/Foundation+Halvern/StringReplacing.hpp"
#include "Basalt/Foundation+Halvern/StringScanning.hpp"
#include "Basalt/Foundation+Halvern/StringTests.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

struct Replacement {
    ns::Ref<ns::String> key;
    ns::Ref<ns::String> value;
    ns::Ref<ns::String> placeholder;
};

// The usable entries, in the one order every pass of the call takes them.
std::vector<Replacement> replacementsOf(const ns::Ref<ns::Dictionary>& table) {
    std::vector<Replacement> replacements;
    if (!table) return replacements;
    replacements.reserve(table->count());
    for (const auto& [keyObject, valueObject] : table->entries()) {
        auto key = ns::cast<ns::String>(keyObject);
        auto value = ns::cast<ns::String>(valueObject);
        if (!key || !value) continue;
        auto placeholder = key->stringByAppendingString(replacementMarker()->view());
        replacements.push_back({std::move(key), std::move(value), std::move(placeholder)});
    }
    return replacements;
}

}  // namespace

ns::Ref<ns::String> stringByReplacingMultipleStrings(const ns::Ref<ns::String>& text,
                                                     const ns::Ref<ns::Dictionary>& replacements) {
    if (!text) return nullptr;
    NS_ASSERT(!contains(text, replacementMarker()), "stringByReplacingMultipleStrings", kFoundationGroup);
    const auto entries = replacementsOf(replacements);
    auto result = scanning::unchangeable(text);
    for (const auto& entry : entries) result = replaced(result, entry.key, entry.placeholder);

    bool changed = true;
    while (changed) {
        changed = false;
        for (const auto& entry : entries) {
            auto next = replaced(result, entry.placeholder, entry.value);
            // replaced answers the very text it was given when nothing occurs,
            // and a value other than the placeholder always changes the text.
            if (next == result || entry.value->isEqualToString(*entry.placeholder)) continue;
            result = std::move(next);
            changed = true;
        }
    }
    return result;
}

}  // namespace basalt
