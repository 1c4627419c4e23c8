// Dates read and written with fixed patterns in "en_US" whatever the user's
// locale, build dates with one- and two-digit days, and the user's own
// styles. TZ is set by each test, so the system's time zone is known.
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/String.hpp"
#include "support/ScopedVariable.hpp"

using namespace basalt;
using ns::operator""_s;
using testing_support::ScopedVariable;

namespace {

// Seconds since 1970 of a local time in the zone TZ names now.
double localTime(int year, int month, int day, int hour = 0, int minute = 0) {
    ::tzset();
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_isdst = -1;
    return static_cast<double>(std::mktime(&fields));
}

double secondsOf(const ns::Ref<ns::Date>& date) { return date ? date->timeIntervalSince1970() : -1; }

}  // namespace

TEST(DateWithPreprocessorDate, ReadsBuildDatesWithOneAndTwoDigitDays) {
    const ScopedVariable zone("TZ", "Europe/Berlin"), locale("LC_ALL", "de_DE.UTF-8");
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"Mar 14 2015", localTime(2015, 3, 14)},
        {"Mar  4 2015", localTime(2015, 3, 4)},  // the compiler pads a one-digit day with a blank
        {"Mar 4 2015", localTime(2015, 3, 4)},
        {"Dec 31 1999", localTime(1999, 12, 31)},
        {"Mär 14 2015", -1},
        {"Mar 14", -1},
        {"Mar 14 2015 12:00", -1},
        {"", -1},
        {"\xff", -1},
        {nullptr, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(secondsOf(dateWithPreprocessorDate(c.text)), c.expected) << (c.text ? c.text : "(null)");

    const auto built = dateWithPreprocessorDate(__DATE__);
    ASSERT_TRUE(built) << __DATE__;
    std::string writtenBack = ns::utf8(stringUsingFormat(built, "MMM d yyyy"_s));
    if (writtenBack[4] != __DATE__[4]) writtenBack.insert(4, " ");  // the compiler's padding
    EXPECT_EQ(writtenBack, __DATE__);
}

TEST(DateWithString, UsesEnglishMonthNamesUnlessALocaleIsGiven) {
    const ScopedVariable zone("TZ", "America/New_York"), locale("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(secondsOf(dateWithString("Mar 14 2015"_s, "MMM d yyyy"_s)), localTime(2015, 3, 14));
    EXPECT_FALSE(dateWithString("Dez. 24 2015"_s, "MMM d yyyy"_s)) << "a German month in en_US";
    EXPECT_EQ(secondsOf(dateWithString("Dez. 24 2015"_s, "MMM d yyyy"_s, "de_DE"_s)), localTime(2015, 12, 24));
    EXPECT_EQ(secondsOf(dateWithString("2015-03-14 09:30"_s, "yyyy-MM-dd HH:mm"_s)), localTime(2015, 3, 14, 9, 30));
    EXPECT_FALSE(dateWithString("2015-03-14"_s, "MMM d yyyy"_s));
    EXPECT_FALSE(dateWithString(nullptr, "MMM d yyyy"_s));
    EXPECT_FALSE(dateWithString("Mar 14 2015"_s, nullptr));
}

TEST(DateWriting, PatternsInEnglishAndStylesInTheUsersLocale) {
    const ScopedVariable zone("TZ", "Europe/Berlin"), all("LC_ALL", nullptr), time("LC_TIME", nullptr),
        lang("LANG", "de_DE.UTF-8");
    const auto date = ns::Date::withTimeIntervalSince1970(localTime(2015, 3, 3, 14, 5));
    EXPECT_EQ(ns::utf8(stringUsingFormat(date, "MMM dd"_s)), "Mar 03");
    EXPECT_EQ(ns::utf8(stringUsingFormat(date, "EEEE d MMMM"_s)), "Tuesday 3 March");
    EXPECT_EQ(ns::utf8(stringUsingDateStyle(date, ns::DateFormatterStyle::NoStyle, ns::DateFormatterStyle::ShortStyle)),
              "14:05");
    EXPECT_EQ(
        ns::utf8(stringUsingDateStyle(date, ns::DateFormatterStyle::MediumStyle, ns::DateFormatterStyle::NoStyle)),
        "03.03.2015");
    {
        const ScopedVariable english("LC_TIME", "en_US.UTF-8");
        EXPECT_EQ(
            stringUsingDateStyle(date, ns::DateFormatterStyle::NoStyle, ns::DateFormatterStyle::ShortStyle)->view(),
            u"2:05\u202FPM");
    }
    EXPECT_EQ(ns::utf8(stringUsingFormat(nullptr, "MMM dd"_s)), "");
}
