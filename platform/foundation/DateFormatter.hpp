// Date formatters: dates written as text and read back, by a pattern of
// Unicode Technical Standard #35 ("MMM d yyyy") or by the locale's own
// styles, in a locale and in the system's current time zone.
//
// A formatter is meant for one thread at a time; it keeps only its
// settings, and each reading or writing uses them as they are then.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Date;
class Locale;

enum class DateFormatterStyle : unsigned long {
    NoStyle = 0,
    ShortStyle = 1,
    MediumStyle = 2,
    LongStyle = 3,
    FullStyle = 4,
};

class DateFormatter final : public Object {
public:
    // The current locale, no pattern, no styles.
    static Ref<DateFormatter> dateFormatter();

    // Of the pattern and the styles, what was set last is used.
    void setDateFormat(Ref<String> pattern);
    const Ref<String>& dateFormat() const noexcept { return pattern_; }
    // An absent locale is the current locale.
    void setLocale(Ref<Locale> locale);
    const Ref<Locale>& locale() const noexcept { return locale_; }
    // NoStyle leaves that half out; a value beyond FullStyle counts as
    // NoStyle.
    void setDateStyle(DateFormatterStyle style);
    void setTimeStyle(DateFormatterStyle style);
    DateFormatterStyle dateStyle() const noexcept { return dateStyle_; }
    DateFormatterStyle timeStyle() const noexcept { return timeStyle_; }

    // The date the whole text denotes; absent when the text does not match,
    // or matches only in part. Fields the pattern leaves out take their
    // first value (midnight, the first day), in the system's time zone.
    // Field values out of their range do not match.
    Ref<Date> dateFromString(const Ref<String>& text) const;
    // The empty text for an absent date, and with neither pattern nor styles.
    Ref<String> stringFromDate(const Ref<Date>& date) const;

    std::string_view className() const override;

    // Public for make_shared; use dateFormatter.
    explicit DateFormatter(Ref<Locale> locale) : locale_(std::move(locale)) {}

private:
    Ref<Locale> locale_;
    Ref<String> pattern_;
    bool usesPattern_ = false;
    DateFormatterStyle dateStyle_ = DateFormatterStyle::NoStyle;
    DateFormatterStyle timeStyle_ = DateFormatterStyle::NoStyle;
};

}  // namespace ns
