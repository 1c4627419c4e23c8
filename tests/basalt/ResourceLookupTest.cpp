// Resources by name: files in the library's bundle, looked up in a fresh
// process whose library starts with a bundle the test makes, and images by
// registered name or among the main bundle's resources.
#include "Basalt/Foundation+Halvern/ResourceLookup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

#include "Basalt/Basalt/Library.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;
using ns::operator""_s;

namespace {

std::string text(const ns::Ref<ns::String>& value) { return value ? ns::utf8(value) : "(absent)"; }

// Tool.app with the resources icon.png, data (no extension) and a folder.
std::filesystem::path makeBundle(const testing_support::TemporaryFolder& folder) {
    const auto bundle = folder / "Tool.app";
    testing_support::writeFile(bundle / "Contents/Info.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    testing_support::writeFile(bundle / "Contents/Resources/icon.png", "png");
    testing_support::writeFile(bundle / "Contents/Resources/data", "data");
    std::filesystem::create_directories(bundle / "Contents/Resources/Help");
    return bundle;
}

// Starts the library with the test's bundle and checks the look-ups; each
// failure is printed, and the exit status is the number of failures.
[[noreturn]] void lookUpInTheLibrarysBundle() {
    testing_support::TemporaryFolder folder;
    const auto resources = makeBundle(folder) / "Contents/Resources";
    ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(ns::String::withUTF8((folder / "Tool.app").string())));
    Basalt::init();
    int failures = 0;
    auto expect = [&failures](const std::string& actual, const std::string& expected, const char* what) {
        if (actual == expected) return;
        std::cerr << what << ": " << actual << " instead of " << expected << "\n";
        ++failures;
    };
    expect(text(resourcePath(u"icon.png"_s)), (resources / "icon.png").string(), "icon.png");
    expect(text(resourcePath(u"data"_s)), (resources / "data").string(), "data");
    expect(text(resourcePath(u"Help"_s)), (resources / "Help").string(), "Help");
    expect(text(resourcePath(u"icon"_s)), "(absent)", "icon without its extension");
    expect(text(resourcePath(u"missing.txt"_s)), "(absent)", "missing.txt");
    expect(text(resourcePath(nullptr)), "(absent)", "no name");
    const auto url = resourceURL(u"icon.png"_s);
    expect(url && url->isFileURL() ? ns::utf8(url->path()) : "(no file URL)", (resources / "icon.png").string(), "URL");
    expect(resourceURL(u"missing.txt"_s) ? "found" : "(absent)", "(absent)", "URL of missing.txt");
    std::exit(failures);
}

class ResourceLookupInFreshProcess : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ResourceLookupInFreshProcess, FindsResourcesByNameInTheLibrarysBundle) {
    EXPECT_EXIT(lookUpInTheLibrarysBundle(), testing::ExitedWithCode(0), "");
}

TEST_F(ResourceLookupInFreshProcess, FindsNothingBeforeStartUp) {
    EXPECT_EXIT(std::exit(!resourcePath(u"icon.png"_s) && !resourceURL(u"icon.png"_s) ? 0 : 1), testing::ExitedWithCode(0),
                "");
}

class NamedImageTest : public testing::Test {
protected:
    void SetUp() override {
        makeBundle(folder_);
        testing_support::writeFile(folder_ / "Tool.app/Contents/Resources/badge.png", "png");
        ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(ns::String::withUTF8((folder_ / "Tool.app").string())));
    }
    void TearDown() override { ns::Bundle::setMainBundle(nullptr); }

    testing_support::TemporaryFolder folder_;
};

TEST_F(NamedImageTest, FindsARegisteredImageOrABundleImageByName) {
    const auto registered = std::make_shared<ns::Image>(ns::String::withUTF8((folder_ / "elsewhere.png").string()));
    registered->setName(u"pelloray-registered"_s);
    EXPECT_EQ(namedImage(u"pelloray-registered"_s), registered);
    registered->setName(nullptr);

    const auto fromBundle = namedImage(u"badge"_s);
    ASSERT_TRUE(fromBundle);
    EXPECT_EQ(ns::utf8(fromBundle->path()), (folder_ / "Tool.app/Contents/Resources/badge.png").string());
}

TEST_F(NamedImageTest, AnUnknownNameGivesNoImage) {
    EXPECT_EQ(namedImage(u"no-such-image"_s), nullptr);
    EXPECT_EQ(namedImage(nullptr), nullptr);
}

}  // namespace
