// The user's language and locale settings as the environment gives them,
// read the way the C library reads them. The environment is outside input:
// only plain identifiers are taken, so none can climb out of a folder it
// names, and only so many.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ns::locale {

// Letters, digits, "_" and "-", at most 32 characters, and not "C" or
// "POSIX".
bool isLanguageIdentifier(std::string_view name);

// The user's languages, most preferred first, as the C library's message
// catalogues take them: the list in LANGUAGE, then the first set of LC_ALL,
// LC_MESSAGES and LANG. Each without codeset and modifier ("de_DE.UTF-8@euro"
// is "de_DE"); at most 16; settings that are no plain identifier are left
// out.
std::vector<std::string> preferredLanguageSettings();

// The locale of one category of settings: the first set of LC_ALL, the
// category's own variable (such as "LC_TIME") and LANG, without codeset and
// modifier. Empty when none is set, or the setting is "C", "POSIX" or no
// plain identifier.
std::string localeSetting(const char* categoryVariable);

}  // namespace ns::locale
