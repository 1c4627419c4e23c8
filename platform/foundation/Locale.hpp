// Locales: the conventions of a language and region (month names, time
// styles, number symbols), made from an identifier such as "en_US", and the
// user's own: the current locale and the preferred languages, from the
// environment as the C library reads it.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Array;

class Locale final : public Object {
public:
    // Any identifier makes a locale; one ICU has no data for falls back to
    // the root conventions.
    static Ref<Locale> localeWithLocaleIdentifier(std::u16string_view identifier);
    // The user's locale for formatting: the first set of LC_ALL, LC_TIME and
    // LANG ("de_DE.UTF-8" is "de_DE"); "en_US_POSIX" when none is set or the
    // setting is "C" or "POSIX". Read anew at every call.
    static Ref<Locale> currentLocale();
    // The user's languages, most preferred first, with "-" between language
    // and region ("en-US"), from LANGUAGE, then the first set of LC_ALL,
    // LC_MESSAGES and LANG: the order the bundle's translations are searched
    // in. Never empty: "en" when nothing is set.
    static Ref<Array> preferredLanguages();

    const Ref<String>& localeIdentifier() const noexcept { return identifier_; }
    // The symbols the locale writes numbers with, "," and "." in "en_US".
    Ref<String> groupingSeparator() const;
    Ref<String> decimalSeparator() const;

    std::string_view className() const override;

    // Public for make_shared; use the factories.
    explicit Locale(Ref<String> identifier) : identifier_(std::move(identifier)) {}

private:
    Ref<String> identifier_;
};

}  // namespace ns
