// Preferred languages through the language code table.
#include "Basalt/Foundation+Halvern/PreferredLanguages.hpp"

#include "Basalt/Foundation+Halvern/LanguageCodes.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

ns::Ref<ns::Array> preferredLanguages3Letter() {
    const auto preferred = ns::Locale::preferredLanguages();
    ns::Array::Storage languages;
    languages.reserve(preferred->count());
    for (const auto& member : *preferred) {
        const auto language = ns::cast<ns::String>(member);
        const auto code = language ? threeLetterLanguageCode(language->view()) : std::u16string_view();
        languages.push_back(code.empty() ? member : ns::String::withUnits(code));
    }
    return ns::Array::withObjects(std::move(languages));
}

}  // namespace basalt
