// Date formatters: patterns and styles in a locale, the system's time zone
// from TZ, and parsing that accepts only a whole match.
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Date.hpp"
#include "platform/foundation/DateFormatter.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/String.hpp"
#include "support/ScopedVariable.hpp"

using namespace ns;
using testing_support::ScopedVariable;

namespace {

// 2015-03-14 13:05:09 UTC, a Saturday.
Ref<Date> piDay() { return Date::withTimeIntervalSince1970(1426338309); }

Ref<DateFormatter> formatter(std::u16string_view locale) {
    auto formatter = DateFormatter::dateFormatter();
    formatter->setLocale(Locale::localeWithLocaleIdentifier(locale));
    return formatter;
}

std::string written(const Ref<DateFormatter>& formatter, std::u16string_view pattern, const Ref<Date>& date) {
    formatter->setDateFormat(String::withUnits(pattern));
    return utf8(formatter->stringFromDate(date));
}

// Seconds since 1970 of a local time in the zone TZ names now.
double localTime(int year, int month, int day) {
    ::tzset();
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_isdst = -1;
    return static_cast<double>(std::mktime(&fields));
}

}  // namespace

TEST(DateFormatter, WritesPatternsInTheLocaleAndTheSystemsTimeZone) {
    const ScopedVariable zone("TZ", "Europe/Berlin");
    const auto english = formatter(u"en_US");
    EXPECT_EQ(written(english, u"MMM dd", piDay()), "Mar 14");
    EXPECT_EQ(written(english, u"MMM dd", Date::withTimeIntervalSince1970(1425340800)), "Mar 03");
    EXPECT_EQ(written(english, u"yyyy-MM-dd HH:mm:ss", piDay()), "2015-03-14 14:05:09");
    EXPECT_EQ(written(english, u"EEEE, MMMM d", piDay()), "Saturday, March 14");
    EXPECT_EQ(written(formatter(u"de_DE"), u"EEEE, d. MMMM", piDay()), "Samstag, 14. März");
    {
        const ScopedVariable newYork("TZ", "America/New_York");
        EXPECT_EQ(written(english, u"HH:mm", piDay()), "09:05") << "the zone as it is at the call";
    }
    EXPECT_EQ(written(english, u"HH:mm", piDay()), "14:05");
    EXPECT_EQ(utf8(english->stringFromDate(nullptr)), "");
}

TEST(DateFormatter, WritesTheLocalesStylesAndWhatWasSetLast) {
    const ScopedVariable zone("TZ", "UTC");
    const auto german = formatter(u"de_DE");
    german->setTimeStyle(DateFormatterStyle::ShortStyle);
    EXPECT_EQ(utf8(german->stringFromDate(piDay())), "13:05");
    german->setDateStyle(DateFormatterStyle::ShortStyle);
    EXPECT_EQ(utf8(german->stringFromDate(piDay())), "14.03.15, 13:05");
    german->setDateFormat(u"yyyy"_s);
    EXPECT_EQ(utf8(german->stringFromDate(piDay())), "2015") << "the pattern, set last";
    german->setTimeStyle(DateFormatterStyle::NoStyle);
    EXPECT_EQ(utf8(german->stringFromDate(piDay())), "14.03.15") << "the styles, set last";

    const auto english = formatter(u"en_US");
    english->setTimeStyle(DateFormatterStyle::ShortStyle);
    EXPECT_EQ(english->stringFromDate(piDay())->view(), u"1:05\u202FPM");
    english->setTimeStyle(static_cast<DateFormatterStyle>(9));
    EXPECT_EQ(utf8(english->stringFromDate(piDay())), "") << "an unknown style is no style; none writes nothing";
}

TEST(DateFormatter, ReadsOnlyTextsThatMatchWhole) {
    const ScopedVariable zone("TZ", "America/Los_Angeles");
    const auto english = formatter(u"en_US");
    english->setDateFormat(u"MMM d yyyy"_s);
    struct Case {
        std::u16string_view text;
        bool matches;
    };
    const Case cases[] = {
        {u"Mar 14 2015", true},
        {u"Mar  4 2015", true},
        {u"Mar 14 2015x", false},
        {u"Mar 32 2015", false},
        {u"Dez. 14 2015", false},
        {u"14 Mar 2015", false},
        {u"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(english->dateFromString(String::withUnits(c.text)) != nullptr, c.matches)
            << utf8(String::withUnits(c.text));
    EXPECT_EQ(english->dateFromString(u"Mar 14 2015"_s)->timeIntervalSince1970(), localTime(2015, 3, 14))
        << "midnight in the system's zone";

    const auto german = formatter(u"de_DE");
    german->setDateFormat(u"MMM d yyyy"_s);
    EXPECT_EQ(german->dateFromString(u"Dez. 24 2015"_s)->timeIntervalSince1970(), localTime(2015, 12, 24));
    EXPECT_FALSE(DateFormatter::dateFormatter()->dateFromString(u"Mar 14 2015"_s)) << "no pattern, no styles";
}
