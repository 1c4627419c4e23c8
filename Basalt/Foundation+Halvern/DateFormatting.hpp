// Dates read from text and written as text: by a pattern of Unicode
// Technical Standard #35 in a fixed locale ("en_US" unless given), so that
// month names are the same for every user, or in the user's preferred styles
// and locale. Every operation works in the system's current time zone.
#pragma once

#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {
class Date;
}  // namespace ns

namespace basalt {

// The date the whole text denotes under the pattern in the locale; absent
// when it does not match (or any argument is absent).
ns::Ref<ns::Date> dateWithString(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& format,
                                 const ns::Ref<ns::String>& localeIdentifier);
// The same in "en_US".
ns::Ref<ns::Date> dateWithString(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& format);
// A build date as the compiler's __DATE__ writes it, "Mar 14 2015" or, with
// a one-digit day, "Mar  4 2015": midnight of that day. Absent for text that
// is no such date, is not UTF-8, or is null.
ns::Ref<ns::Date> dateWithPreprocessorDate(const char* text);

// The date written with the pattern in "en_US"; empty for an absent date or
// pattern.
ns::Ref<ns::String> stringUsingFormat(const ns::Ref<ns::Date>& date, const ns::Ref<ns::String>& format);
// The date written in the user's current locale with the given styles;
// NoStyle leaves that half out ("2:05 PM" for no date and the short time).
ns::Ref<ns::String> stringUsingDateStyle(const ns::Ref<ns::Date>& date, ns::DateFormatterStyle dateStyle,
                                         ns::DateFormatterStyle timeStyle);

}  // namespace basalt
