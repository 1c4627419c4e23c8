// The value constructors: formatted text, descriptions, temporary folders,
// colours, rectangles and random numbers.
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/Value.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;
using ns::operator""_s;

namespace {

TEST(MakeString, UsesThePlatformFormatSyntax) {
    EXPECT_EQ(ns::utf8(makeString("%@/%@ %i %02x", u"a"_s, nullptr, -3, 10u)), "a/(null) -3 0a");
}

TEST(MakeDescription, ListsEachKeyOnItsOwnLine) {
    const auto object =
        ns::Dictionary::withEntries({{u"name"_s, u"Pelloray"_s}, {u"size"_s, ns::Number::numberWithInteger(42)}});
    EXPECT_EQ(ns::utf8(makeDescription(object, ns::Array::withObjects({u"name"_s, u"size"_s, u"missing"_s}))),
              "\nname: Pelloray\nsize: 42\nmissing: (null)");
    EXPECT_EQ(ns::utf8(makeDescription(object, ns::Array::array())), "");
}

TEST(MakePredicate, RefusesAQuotedPlaceholder) {
    EXPECT_DEATH(makePredicate("name == '%@'", u"x"_s),
                 "Assertion failed: \\(\\[format rangeOfString:@\"'%@'\"\\]\\.location == NSNotFound\\), function "
                 "makePredicate, file Basalt/Basalt\\.");
}

TEST(MakePredicate, BuildsAPredicateFromTheFormatAndValues) {
    const auto predicate = makePredicate("name BEGINSWITH %@ AND size > %i", u"Pel"_s, 3);
    const auto object =
        ns::Dictionary::withEntries({{u"name"_s, u"Pelloray"_s}, {u"size"_s, ns::Number::numberWithInteger(4)}});
    EXPECT_TRUE(predicate->evaluateWithObject(object));
}

// Starts the library with a bundle of its own and checks two temporary
// folders; the answer says how it went (0 for well).
int temporaryFoldersProblem() {
    testing_support::TemporaryFolder root;
    testing_support::writeFile(root / "Tool.app/Contents/Info.plist",
                               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
                               "<string>com.example.tool</string></dict></plist>");
    setenv("TMPDIR", root.path().c_str(), 1);
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(ns::String::withUTF8Lossy((root / "Tool.app").string())));
    Basalt::init();
    const auto first = makeTempFolder(), second = makeTempFolder();
    if (!first || !second) return 1;
    const std::filesystem::path a = ns::utf8(first), b = ns::utf8(second);
    const std::string prefix = "com.example.tool.";
    const bool distinctAndEmpty = a != b && std::filesystem::is_directory(a) && std::filesystem::is_empty(b);
    const bool named = a.parent_path() == root.path() && a.filename().string().starts_with(prefix) &&
                       a.filename().string().size() == prefix.size() + 6;
    const bool ownerOnly =
        (std::filesystem::status(a).permissions() & std::filesystem::perms::all) == std::filesystem::perms::owner_all;
    return distinctAndEmpty ? named ? ownerOnly ? 0 : 4 : 3 : 2;
}

// The answer is the exit status; the folders are gone by then, as exit skips
// the destructors of what is still alive.
[[noreturn]] void checkTemporaryFolders() { std::exit(temporaryFoldersProblem()); }

TEST(MakeTempFolder, GivesAFreshEmptyFolderNamedAfterTheBundle) {
    // A fresh process, where the library can start with a bundle of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(checkTemporaryFolders(), ::testing::ExitedWithCode(0), "");
}

TEST(MakeTempFolder, IsAbsentBeforeStartUp) { EXPECT_EQ(makeTempFolder(), nullptr); }

TEST(MakeColor, ScalesEveryComponentOf255) {
    const auto red = makeColor255(255, 0, 0, 255);
    EXPECT_TRUE(ns::isEqual(red, makeColor(1, 0, 0, 1)));
    EXPECT_NEAR(makeColor255(0, 0, 0, 128)->alphaComponent(), 0.502, 0.001);
    EXPECT_EQ(ns::utf8(makeColor(1, 0, 0.5, 1)->description()), "NSCalibratedRGBColorSpace 1 0 0.5 1");
}

TEST(MakeRectValue, BoxesTheRectangle) { EXPECT_EQ(makeRectValue(1, 2, 3, 4)->rectValue(), ns::makeRect(1, 2, 3, 4)); }

TEST(GenerateRandom, StaysWithinTheBoundsInEitherOrder) {
    struct Case {
        std::int32_t a, b;
        std::set<std::int32_t> allowed;
    };
    const Case cases[] = {{5, 5, {5}}, {1, 3, {1, 2, 3}}, {3, 1, {1, 2, 3}}, {-1, 1, {-1, 0, 1}}};
    for (const auto& c : cases) {
        std::set<std::int32_t> seen;
        for (int i = 0; i < 2000; ++i) seen.insert(generateRandomIntBetween(c.a, c.b));
        EXPECT_EQ(seen, c.allowed) << c.a << ".." << c.b;
    }
    for (int i = 0; i < 2000; ++i) {
        const auto wide = generateRandomIntBetween(INT32_MIN, INT32_MAX);
        (void)wide;  // any value is within the bounds; the point is that no overflow traps
        const double x = generateRandomFloatBetween(2.5, -1.0);
        EXPECT_TRUE(x >= -1.0 && x <= 2.5) << x;
    }
    EXPECT_EQ(generateRandomFloatBetween(4.25, 4.25), 4.25);
}

}  // namespace
