// Locales from the environment: which variable decides the current locale,
// the preferred languages in the order translations are searched, and the
// number symbols of a locale.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/String.hpp"
#include "support/ScopedVariable.hpp"

using ns::Locale;
using testing_support::ScopedVariable;

namespace {

using Setting = std::optional<std::string>;

std::vector<std::string> texts(const ns::Ref<ns::Array>& list) {
    std::vector<std::string> out;
    for (const auto& member : *list) out.push_back(ns::utf8(ns::cast<ns::String>(member)));
    return out;
}

}  // namespace

TEST(Locale, TheCurrentLocaleIsTheFirstOfLC_ALLLC_TIMEAndLANG) {
    struct Case {
        Setting all, time, lang;
        const char* identifier;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", "fr_FR.UTF-8", "en_GB.UTF-8", "de_DE"},
        {std::nullopt, "fr_FR.UTF-8", "en_GB.UTF-8", "fr_FR"},
        {"", "", "sv_SE.UTF-8@euro", "sv_SE"},  // empty settings count as unset
        {std::nullopt, std::nullopt, "C.UTF-8", "en_US_POSIX"},
        {"POSIX", "fr_FR", std::nullopt, "en_US_POSIX"},
        {std::nullopt, "../../etc", "de_DE", "en_US_POSIX"},  // the first setting decides, and is no identifier
        {std::nullopt, std::nullopt, std::nullopt, "en_US_POSIX"},
    };
    for (const auto& c : cases) {
        const ScopedVariable all("LC_ALL", c.all), time("LC_TIME", c.time), lang("LANG", c.lang);
        EXPECT_EQ(ns::utf8(Locale::currentLocale()->localeIdentifier()), c.identifier);
    }
}

TEST(Locale, PreferredLanguagesFollowLANGUAGEThenTheMessagesLocale) {
    struct Case {
        Setting language, all, messages, lang;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"de:en_US:fr", std::nullopt, std::nullopt, "it_IT.UTF-8", {"de", "en-US", "fr", "it-IT"}},
        {std::nullopt, "pt_BR.UTF-8", "es_ES", "it_IT", {"pt-BR"}},
        {std::nullopt, std::nullopt, "es_ES.UTF-8", "it_IT", {"es-ES"}},
        {"de:../x:DE", std::nullopt, std::nullopt, std::nullopt, {"de", "DE"}},
        {std::nullopt, std::nullopt, std::nullopt, "C", {"en"}},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, {"en"}},
    };
    for (const auto& c : cases) {
        const ScopedVariable language("LANGUAGE", c.language), all("LC_ALL", c.all),
            messages("LC_MESSAGES", c.messages), lang("LANG", c.lang);
        EXPECT_EQ(texts(Locale::preferredLanguages()), c.expected);
    }
}

TEST(Locale, NumberSymbolsAreTheLocalesOwn) {
    struct Case {
        std::u16string_view identifier, grouping, decimal;
    };
    const Case cases[] = {
        {u"en_US", u",", u"."},
        {u"de_DE", u".", u","},
        {u"fr_FR", u"\u202F", u","},
        {u"de_CH", u"’", u"."},
    };
    for (const auto& c : cases) {
        const auto locale = Locale::localeWithLocaleIdentifier(c.identifier);
        EXPECT_EQ(locale->groupingSeparator()->view(), c.grouping) << ns::utf8(locale->localeIdentifier());
        EXPECT_EQ(locale->decimalSeparator()->view(), c.decimal) << ns::utf8(locale->localeIdentifier());
    }
}
