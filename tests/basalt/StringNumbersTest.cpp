// Number tests: digits of every script, separators anywhere, and the
// locale's own separators, taken once per process.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/String.hpp"

using namespace basalt;

TEST(StringNumbers, CharacterChecksNotGrammars) {
    struct Case {
        std::u16string_view text;
        bool integer, integerOnly, floating, number;
    };
    const Case cases[] = {
        {u"", false, true, false, false},
        {u"123", true, true, false, true},
        {u"abc1", true, false, false, false},
        {u"1.", true, false, true, true},
        {u".", false, false, false, false},
        {u"-1", true, false, false, false},  // a sign is no digit
        {u"-1.5", true, false, true, true},
        {u"1,2,3", true, false, true, true},
        {u"x.9y", true, false, true, true},  // nothing looks at where they stand
        {u"٣٤٥", true, true, false, true},   // Arabic-Indic digits
        {u"１２", true, true, false, true},  // full-width digits
        {u"\U0001D7CE", true, true, false, true},
        {u"²½", false, false, false, false},  // numbers, but not decimal digits
        {u"1\xD800", true, false, false, false},
    };
    for (const auto& c : cases) {
        const auto text = ns::String::withUnits(c.text);
        EXPECT_EQ(isIntegerNumber(text), c.integer) << ns::utf8(text);
        EXPECT_EQ(isIntegerNumberOnly(text), c.integerOnly) << ns::utf8(text);
        EXPECT_EQ(isFloatNumber(text), c.floating) << ns::utf8(text);
        EXPECT_EQ(isNumber(text), c.number) << ns::utf8(text);
    }
    EXPECT_FALSE(isIntegerNumber(nullptr) || isIntegerNumberOnly(nullptr) || isFloatNumber(nullptr) ||
                 isNumber(nullptr));
}

TEST(StringNumbersDeathTest, TheLocalesSeparatorsCountFromTheFirstCall) {
    // A fresh process, so that the separators are built under this locale.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("LC_ALL", "de_CH.UTF-8", 1);
            const bool swissGrouping = isFloatNumber(ns::String::withUnits(u"1’000"));
            ::setenv("LC_ALL", "en_US.UTF-8", 1);
            const bool keptFromTheFirstCall = isFloatNumber(ns::String::withUnits(u"2’000"));
            std::exit(swissGrouping && keptFromTheFirstCall ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
