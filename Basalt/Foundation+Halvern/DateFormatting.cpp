// Dates through the platform's date formatter, a new one for every call.
#include "Basalt/Foundation+Halvern/DateFormatting.hpp"

#include "platform/foundation/Date.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

constexpr std::u16string_view kFixedLocale = u"en_US";

ns::Ref<ns::DateFormatter> patternFormatter(const ns::Ref<ns::String>& format, std::u16string_view locale) {
    auto formatter = ns::DateFormatter::dateFormatter();
    formatter->setDateFormat(format);
    formatter->setLocale(ns::Locale::localeWithLocaleIdentifier(locale));
    return formatter;
}

}  // namespace

ns::Ref<ns::Date> dateWithString(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& format,
                                 const ns::Ref<ns::String>& localeIdentifier) {
    if (!text || !format || !localeIdentifier) return nullptr;
    return patternFormatter(format, localeIdentifier->view())->dateFromString(text);
}

ns::Ref<ns::Date> dateWithString(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& format) {
    return dateWithString(text, format, ns::String::withUnits(kFixedLocale));
}

ns::Ref<ns::Date> dateWithPreprocessorDate(const char* text) {
    // The formatter reads the blank that pads a one-digit day as part of the
    // white space between month and day.
    return dateWithString(text ? ns::String::withUTF8(text) : nullptr, ns::String::withUnits(u"MMM d yyyy"));
}

ns::Ref<ns::String> stringUsingFormat(const ns::Ref<ns::Date>& date, const ns::Ref<ns::String>& format) {
    return patternFormatter(format, kFixedLocale)->stringFromDate(date);
}

ns::Ref<ns::String> stringUsingDateStyle(const ns::Ref<ns::Date>& date, ns::DateFormatterStyle dateStyle,
                                         ns::DateFormatterStyle timeStyle) {
    const auto formatter = ns::DateFormatter::dateFormatter();
    formatter->setLocale(ns::Locale::currentLocale());
    formatter->setDateStyle(dateStyle);
    formatter->setTimeStyle(timeStyle);
    return formatter->stringFromDate(date);
}

}  // namespace basalt
