// Locales over ICU's locale data.
#include "platform/foundation/Locale.hpp"

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/LocaleSettings.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

Ref<String> numberSymbol(const Locale& locale, icu::DecimalFormatSymbols::ENumberFormatSymbol symbol) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DecimalFormatSymbols symbols(icu::Locale(locale.localeIdentifier()->UTF8String().c_str()), status);
    if (U_FAILURE(status)) return String::empty();
    const icu::UnicodeString& text = symbols.getConstSymbol(symbol);
    return String::withUnits(std::u16string_view(text.getBuffer(), static_cast<std::size_t>(text.length())));
}

}  // namespace

Ref<Locale> Locale::localeWithLocaleIdentifier(std::u16string_view identifier) {
    return std::make_shared<Locale>(String::withUnits(identifier));
}

Ref<Locale> Locale::currentLocale() {
    const std::string setting = locale::localeSetting("LC_TIME");
    return std::make_shared<Locale>(String::withUTF8Lossy(setting.empty() ? "en_US_POSIX" : setting));
}

Ref<Array> Locale::preferredLanguages() {
    Array::Storage languages;
    for (std::string language : locale::preferredLanguageSettings()) {
        for (char& c : language) c = c == '_' ? '-' : c;
        languages.push_back(String::withUTF8Lossy(language));
    }
    if (languages.empty()) languages.push_back(String::withUnits(u"en"));
    return Array::withObjects(std::move(languages));
}

Ref<String> Locale::groupingSeparator() const {
    return numberSymbol(*this, icu::DecimalFormatSymbols::kGroupingSeparatorSymbol);
}

Ref<String> Locale::decimalSeparator() const {
    return numberSymbol(*this, icu::DecimalFormatSymbols::kDecimalSeparatorSymbol);
}

std::string_view Locale::className() const { return "NSLocale"; }

}  // namespace ns
