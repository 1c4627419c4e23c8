// Multi-string replacement in a mark phase and a resolve phase, each pass
// one literal replacement of the whole text per entry.
#include "Basalt/Foundation+Halvern/StringMultipleReplacing.hpp"

#include <vector>

#include "Basalt/Basalt/SourceGroups.hpp"
#include "Basalt/Foundation+Halvern/ReplacementMarker.hpp"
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
    const std::u16string_view marker = replacementMarker()->view();
    NS_ASSERT(!contains(text, replacementMarker()), "stringByReplacingMultipleStrings", kFoundationGroup);
    const auto entries = replacementsOf(replacements);
    // The text and a second buffer take turns, so that no pass allocates.
    std::u16string result(text->view()), next;
    const auto replace = [&result, &next](std::u16string_view target, std::u16string_view replacement) {
        if (target.empty() || !scanning::replaceAll(result, target, replacement, next)) return false;
        result.swap(next);
        return true;
    };
    for (const auto& entry : entries) replace(entry.key->view(), entry.placeholder->view());

    // A pass changes the text when a placeholder occurs whose value is not
    // the placeholder itself. Without the marker no placeholder can occur,
    // so the pass that would confirm that nothing changes needs one search.
    bool changed = true;
    while (changed && scanning::find(result, marker, 0) != scanning::kNotFound) {
        changed = false;
        for (const auto& entry : entries) {
            if (entry.value->isEqualToString(*entry.placeholder)) continue;
            changed = replace(entry.placeholder->view(), entry.value->view()) || changed;
        }
    }
    return ns::String::withUnits(std::move(result));
}

}  // namespace basalt
