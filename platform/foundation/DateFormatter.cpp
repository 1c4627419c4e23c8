// Date formatters over ICU's SimpleDateFormat. The ICU formatter is made at
// each use, with the time zone the system has then (TZ, else
// /etc/localtime), so a formatter follows a change of either.
#include "platform/foundation/DateFormatter.hpp"

#include <climits>
#include <memory>
#include <mutex>

#include <unicode/datefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

icu::UnicodeString aliasing(std::u16string_view text) {
    return {false, text.data(), static_cast<int32_t>(text.size())};
}

icu::DateFormat::EStyle icuStyle(DateFormatterStyle style) {
    switch (style) {
        case DateFormatterStyle::ShortStyle: return icu::DateFormat::kShort;
        case DateFormatterStyle::MediumStyle: return icu::DateFormat::kMedium;
        case DateFormatterStyle::LongStyle: return icu::DateFormat::kLong;
        case DateFormatterStyle::FullStyle: return icu::DateFormat::kFull;
        case DateFormatterStyle::NoStyle: break;
    }
    return icu::DateFormat::kNone;
}

// The system's time zone as it is now. ICU finds it through tzset() and the
// C library's time-zone globals, which two threads must not use at once:
// formatters are made on any thread, by every line of the log among them.
icu::TimeZone* hostTimeZone() {
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    return icu::TimeZone::detectHostTimeZone();
}

DateFormatterStyle knownStyle(DateFormatterStyle style) {
    return style > DateFormatterStyle::FullStyle ? DateFormatterStyle::NoStyle : style;
}

// The ICU formatter for the settings as they are; absent when they describe
// nothing to write (no pattern and no styles) or ICU refuses them.
std::unique_ptr<icu::DateFormat> icuFormatter(const Locale& locale, const Ref<String>& pattern, bool usesPattern,
                                              DateFormatterStyle dateStyle, DateFormatterStyle timeStyle) {
    const icu::Locale where(locale.localeIdentifier()->UTF8String().c_str());
    std::unique_ptr<icu::DateFormat> formatter;
    UErrorCode status = U_ZERO_ERROR;
    if (usesPattern) {
        if (!pattern || pattern->isEmpty() || pattern->length() > INT32_MAX) return nullptr;
        formatter = std::make_unique<icu::SimpleDateFormat>(aliasing(pattern->view()), where, status);
    } else {
        if (dateStyle == DateFormatterStyle::NoStyle && timeStyle == DateFormatterStyle::NoStyle) return nullptr;
        formatter.reset(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle), where));
    }
    if (!formatter || U_FAILURE(status)) return nullptr;
    formatter->adoptTimeZone(hostTimeZone());
    formatter->setLenient(false);
    return formatter;
}

}  // namespace

Ref<DateFormatter> DateFormatter::dateFormatter() { return std::make_shared<DateFormatter>(Locale::currentLocale()); }

void DateFormatter::setDateFormat(Ref<String> pattern) {
    pattern_ = std::move(pattern);
    usesPattern_ = true;
}

void DateFormatter::setLocale(Ref<Locale> locale) { locale_ = locale ? std::move(locale) : Locale::currentLocale(); }

void DateFormatter::setDateStyle(DateFormatterStyle style) {
    dateStyle_ = knownStyle(style);
    usesPattern_ = false;
}

void DateFormatter::setTimeStyle(DateFormatterStyle style) {
    timeStyle_ = knownStyle(style);
    usesPattern_ = false;
}

Ref<Date> DateFormatter::dateFromString(const Ref<String>& text) const {
    if (!text || text->length() > INT32_MAX) return nullptr;
    const auto formatter = icuFormatter(*locale_, pattern_, usesPattern_, dateStyle_, timeStyle_);
    if (!formatter) return nullptr;
    icu::ParsePosition position(0);
    const UDate parsed = formatter->parse(aliasing(text->view()), position);
    if (position.getErrorIndex() >= 0 || static_cast<std::size_t>(position.getIndex()) != text->length())
        return nullptr;
    return Date::withTimeIntervalSince1970(parsed / 1000.0);
}

Ref<String> DateFormatter::stringFromDate(const Ref<Date>& date) const {
    const auto formatter = date ? icuFormatter(*locale_, pattern_, usesPattern_, dateStyle_, timeStyle_) : nullptr;
    if (!formatter) return String::empty();
    icu::UnicodeString text;
    formatter->format(date->timeIntervalSince1970() * 1000.0, text);
    return String::withUnits(std::u16string_view(text.getBuffer(), static_cast<std::size_t>(text.length())));
}

std::string_view DateFormatter::className() const { return "NSDateFormatter"; }

}  // namespace ns
