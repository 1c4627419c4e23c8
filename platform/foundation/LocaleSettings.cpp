// Language and locale settings from the environment.
#include "platform/foundation/LocaleSettings.hpp"

#include <cstdlib>
#include <initializer_list>

namespace ns::locale {

namespace {

constexpr std::size_t kMostPreferredLanguages = 16;
constexpr std::size_t kLongestLanguageIdentifier = 32;

// "de_DE.UTF-8@euro" is the language "de_DE".
std::string_view withoutCodesetAndModifier(std::string_view locale) {
    return locale.substr(0, locale.find_first_of(".@"));
}

void addLanguage(std::vector<std::string>& languages, std::string_view setting) {
    const auto name = withoutCodesetAndModifier(setting);
    if (languages.size() < kMostPreferredLanguages && isLanguageIdentifier(name)) languages.emplace_back(name);
}

const char* firstSetting(std::initializer_list<const char*> variables) {
    for (const char* variable : variables) {
        if (const char* value = std::getenv(variable); value && *value) return value;
    }
    return nullptr;
}

}  // namespace

bool isLanguageIdentifier(std::string_view name) {
    if (name.empty() || name.size() > kLongestLanguageIdentifier || name == "C" || name == "POSIX") return false;
    for (const char c : name) {
        const bool allowed =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

std::vector<std::string> preferredLanguageSettings() {
    std::vector<std::string> languages;
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            addLanguage(languages, rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    if (const char* locale = firstSetting({"LC_ALL", "LC_MESSAGES", "LANG"})) addLanguage(languages, locale);
    return languages;
}

std::string localeSetting(const char* categoryVariable) {
    const char* setting = firstSetting({"LC_ALL", categoryVariable, "LANG"});
    if (!setting) return {};
    const auto name = withoutCodesetAndModifier(setting);
    return isLanguageIdentifier(name) ? std::string(name) : std::string();
}

}  // namespace ns::locale
