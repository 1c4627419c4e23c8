// Boxed numbers: descriptions, exact equality across kinds, and hashes that
// agree with equality.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::int64_t kTwoTo53 = std::int64_t{1} << 53;

Ref<Number> integer(std::int64_t value) { return Number::numberWithInteger(value); }
Ref<Number> unsignedInteger(std::uint64_t value) { return Number::numberWithUnsignedInteger(value); }
Ref<Number> real(double value) { return Number::numberWithDouble(value); }

}  // namespace

TEST(Number, DoubleDescriptionIsTheShortestTextThatReadsBack) {
    struct Case {
        double value;
        const char* description;
    };
    const Case cases[] = {
        {100000, "100000"},
        {1e6, "1000000"},
        {1e16, "10000000000000000"},
        {1e17, "1e+17"},
        {1e20, "1e+20"},
        {-1e20, "-1e+20"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {123.456, "123.456"},
        {-2.5, "-2.5"},
        {1234567890123456.7, "1234567890123456.8"},
        {12345678901234567890.0, "1.2345678901234567e+19"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {0.0, "0"},
        {-0.0, "-0"},
        {kNaN, "nan"},
        {kInfinity, "inf"},
        {-kInfinity, "-inf"},
    };
    for (const auto& c : cases) {
        const std::string text = utf8(real(c.value)->description());
        EXPECT_EQ(text, c.description) << c.description;
        if (std::isfinite(c.value)) {
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.value) << text;
        }
    }
    EXPECT_EQ(utf8(integer(-3)->stringValue()), "-3");
    EXPECT_EQ(utf8(unsignedInteger(UINT64_MAX)->description()), "18446744073709551615");
}

TEST(Number, EqualityAcrossKindsIsExact) {
    struct Case {
        Ref<Number> a, b;
        bool equal;
        const char* what;
    };
    const Case cases[] = {
        {integer(kTwoTo53 + 1), real(0x1p53), false, "2^53 + 1 and the double 2^53"},
        {integer(kTwoTo53), real(0x1p53), true, "2^53 and the double 2^53"},
        {unsignedInteger(UINT64_MAX), real(0x1p64), false, "2^64 - 1 and the double 2^64"},
        {unsignedInteger(std::uint64_t{1} << 63), real(0x1p63), true, "2^63 unsigned and the double 2^63"},
        {integer(INT64_MIN), real(-0x1p63), true, "-2^63 and the double -2^63"},
        {integer(INT64_MAX), unsignedInteger(INT64_MAX), true, "2^63 - 1 signed and unsigned"},
        {integer(-1), unsignedInteger(UINT64_MAX), false, "-1 and 2^64 - 1"},
        {integer(1), real(1.5), false, "1 and 1.5"},
        {unsignedInteger(UINT64_MAX), real(1e20), false, "2^64 - 1 and 1e20"},
        {Number::numberWithBool(true), integer(1), true, "true and 1"},
        {Number::numberWithBool(false), real(-0.0), true, "false and -0.0"},
        {real(0.0), real(-0.0), true, "0.0 and -0.0"},
        {real(kNaN), real(kNaN), false, "NaN and NaN"},
        {real(kNaN), integer(0), false, "NaN and 0"},
        {real(kInfinity), real(kInfinity), true, "infinity and infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal) << c.what;
        EXPECT_EQ(c.b->isEqual(*c.a), c.equal) << c.what << ", reversed";
    }
}

TEST(Number, EqualNumbersHashAlike) {
    const std::vector<Ref<Number>> numbers = {
        integer(0),
        integer(1),
        integer(-1),
        integer(kTwoTo53),
        integer(kTwoTo53 + 1),
        integer(INT64_MIN),
        integer(INT64_MAX),
        unsignedInteger(0),
        unsignedInteger(UINT64_MAX),
        unsignedInteger(std::uint64_t{1} << 63),
        unsignedInteger(INT64_MAX),
        Number::numberWithBool(true),
        Number::numberWithBool(false),
        real(0.0),
        real(-0.0),
        real(1.0),
        real(-1.0),
        real(0.5),
        real(0x1p53),
        real(0x1p63),
        real(-0x1p63),
        real(0x1p64),
        real(1e20),
        real(kInfinity),
        real(kNaN),
    };
    for (const auto& a : numbers) {
        for (const auto& b : numbers) {
            if (a->isEqual(*b)) {
                EXPECT_EQ(a->hash(), b->hash()) << utf8(a->description()) << " and " << utf8(b->description());
            }
        }
    }

    // What hashing is for: a set keeps one of each value.
    const auto set = Set::withObjects(
        {integer(1), real(1.0), Number::numberWithBool(true), unsignedInteger(1), integer(kTwoTo53 + 1), real(0x1p53)});
    EXPECT_EQ(set->count(), 3u);
}

TEST(Number, CollectionsStillFindTheVeryNaNTheyHold) {
    const auto nan = real(kNaN);
    const auto map = Dictionary::withEntries({{nan, u"found"_s}});
    EXPECT_EQ(utf8(cast<String>(map->objectForKey(nan))), "found");
    EXPECT_EQ(map->objectForKey(real(kNaN)), nullptr);
    const auto list = Array::withObjects({integer(1), nan});
    EXPECT_EQ(list->indexOfObject(nan), 1u);
    EXPECT_EQ(list->indexOfObject(real(kNaN)), NSNotFound);
    EXPECT_TRUE(list->isEqual(*Array::withObjects({integer(1), nan})));
}

TEST(Number, OrderIsExactAndPutsNaNFirst) {
    EXPECT_EQ(integer(kTwoTo53 + 1)->compare(*real(0x1p53)), ComparisonResult::Descending);
    EXPECT_EQ(unsignedInteger(UINT64_MAX)->compare(*real(0x1p64)), ComparisonResult::Ascending);
    EXPECT_EQ(integer(-5)->compare(*unsignedInteger(3)), ComparisonResult::Ascending);
    EXPECT_EQ(real(kNaN)->compare(*real(-kInfinity)), ComparisonResult::Ascending);
    EXPECT_EQ(integer(0)->compare(*real(kNaN)), ComparisonResult::Descending);
    EXPECT_EQ(real(kNaN)->compare(*real(kNaN)), ComparisonResult::Same);
}
