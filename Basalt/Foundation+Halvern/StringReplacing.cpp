// Removing and replacing every occurrence of a text, in one pass that writes
// the result once, by the replacement the string extensions share.
#include "Basalt/Foundation+Halvern/StringReplacing.hpp"

#include "Basalt/Foundation+Halvern/StringScanning.hpp"

namespace basalt {

ns::Ref<ns::String> removed(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& search) {
    return replaced(text, search, nullptr);
}

ns::Ref<ns::String> replaced(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& search,
                             const ns::Ref<ns::String>& replacement) {
    if (!text) return nullptr;
    const std::u16string_view target = scanning::unitsOf(search);
    std::u16string result;
    if (target.empty() || !scanning::replaceAll(text->view(), target, scanning::unitsOf(replacement), result))
        return scanning::unchangeable(text);
    return ns::String::withUnits(std::move(result));
}

}  // namespace basalt
