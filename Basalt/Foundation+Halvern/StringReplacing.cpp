// Removing and replacing every occurrence of a text, in one pass that writes
// the result once.
#include "Basalt/Foundation+Halvern/StringReplacing.hpp"

#include "Basalt/Foundation+Halvern/StringScanning.hpp"

namespace basalt {

ns::Ref<ns::String> removed(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& search) {
    return replaced(text, search, nullptr);
}

ns::Ref<ns::String> replaced(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& search,
                             const ns::Ref<ns::String>& replacement) {
    if (!text) return nullptr;
    const std::u16string_view units = text->view();
    const std::u16string_view target = scanning::unitsOf(search);
    std::size_t at = target.empty() ? scanning::kNotFound : scanning::find(units, target, 0);
    if (at == scanning::kNotFound) return scanning::unchangeable(text);

    const std::u16string_view substitute = scanning::unitsOf(replacement);
    std::u16string result;
    result.reserve(substitute.size() > target.size() ? units.size() + units.size() / 8 : units.size());
    std::size_t start = 0;
    do {
        result.append(units.substr(start, at - start)).append(substitute);
        start = at + target.size();
        at = scanning::find(units, target, start);
    } while (at != scanning::kNotFound);
    result.append(units.substr(start));
    return ns::String::withUnits(std::move(result));
}

}  // namespace basalt
