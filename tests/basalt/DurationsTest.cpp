// Durations as minutes and seconds, cut toward zero, with the ends of the
// range and NaN answered rather than undefined.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/String.hpp"

TEST(FormattedTimeFromTimeInterval, MinutesAndSecondsCutTowardZero) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    struct Case {
        double interval;
        const char* expected;
    };
    const Case cases[] = {
        {0, "0s"},
        {59.9, "59s"},
        {60, "1m 0s"},
        {125.7, "2m 5s"},
        {3600, "60m 0s"},
        {-0.5, "0s"},
        {-30, "-30s"},
        {-90, "-1m -30s"},
        {128849018820.0 + 42, "2147483647m 42s"},  // the most minutes there are
        {1e12, "2147483647m 2147483647s"},
        {-1e12, "-2147483648m -2147483648s"},
        {kInfinity, "2147483647m 2147483647s"},
        {-kInfinity, "-2147483648m -2147483648s"},
        {std::nan(""), "0s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ns::utf8(basalt::formattedTimeFromTimeInterval(c.interval)), c.expected) << c.interval;
}
