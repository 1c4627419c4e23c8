// Resources by name: files in the library's bundle, looked up in a fresh
// process whose library starts with a bundle the test makes, and images by
// registered name or among the main bundle's resources.
#include <cstdlib>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Foundation+Halvern/ResourceLookup.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/SystemLog.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;
using ns::operator""_s;

namespace {

std::string text(const ns::Ref<ns::String>& value) { return value ? ns::utf8(value) : "(absent)"; }

// Tool.app with the resources icon.png, data (no extension) and a folder.
std::filesystem::path makeBundle(const testing_support::TemporaryFolder& folder) {
    auto bundle = folder / "Tool.app";
    testing_support::writeFile(bundle / "Contents/Info.plist",
                               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
    testing_support::writeFile(bundle / "Contents/Resources/icon.png", "png");
    testing_support::writeFile(bundle / "Contents/Resources/data", "data");
    std::filesystem::create_directories(bundle / "Contents/Resources/Help");
    return bundle;
}

// Starts the library with the test's bundle and checks the look-ups; each
// failure is printed, and the answer is the number of failures.
int countLookUpFailures() {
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
    return failures;
}

// The failures are the exit status; the folder is gone by then, as exit
// skips the destructors of what is still alive.
[[noreturn]] void lookUpInTheLibrarysBundle() { std::exit(countLookUpFailures()); }

class ResourceLookupInFreshProcess : public testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(ResourceLookupInFreshProcess, FindsResourcesByNameInTheLibrarysBundle) {
    EXPECT_EXIT(lookUpInTheLibrarysBundle(), testing::ExitedWithCode(0), "");
}

TEST_F(ResourceLookupInFreshProcess, FindsNothingBeforeStartUp) {
    EXPECT_EXIT(std::exit(!resourcePath(u"icon.png"_s) && !resourceURL(u"icon.png"_s) ? 0 : 1),
                testing::ExitedWithCode(0), "");
}

// A bundle of the test's own as the main bundle, a recording system log, and
// HOME in a fresh folder, so that the log's preference slots are the test's.
class NamedImageTest : public testing::Test {
protected:
    void SetUp() override {
        makeBundle(folder_);
        testing_support::writeFile(folder_ / "Tool.app/Contents/Resources/badge.png", "png");
        ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(ns::String::withUTF8((folder_ / "Tool.app").string())));
        if (const char* home = std::getenv("HOME")) previousHome_ = home;
        ::setenv("HOME", home_.path().c_str(), 1);
        ns::UserDefaults::resetStandardUserDefaults();
        ns::setSystemLogSink([this](const ns::SystemLogEntry& entry) {
            logged_.emplace_back(entry.typeOrLevel, std::string(entry.message));
        });
    }
    void TearDown() override {
        ns::setSystemLogSink({});
        ns::UserDefaults::resetStandardUserDefaults();
        ::setenv("HOME", previousHome_.c_str(), 1);
        ns::Bundle::setMainBundle(nullptr);
    }

    testing_support::TemporaryFolder folder_;
    std::vector<std::pair<int, std::string>> logged_;

private:
    testing_support::TemporaryFolder home_;
    std::string previousHome_;
};

TEST_F(NamedImageTest, FindsARegisteredImageOrABundleImageByName) {
    const auto registered = std::make_shared<ns::Image>(ns::String::withUTF8((folder_ / "elsewhere.png").string()));
    registered->setName(u"pelloray-registered"_s);
    EXPECT_EQ(namedImage(u"pelloray-registered"_s), registered);
    registered->setName(nullptr);

    const auto fromBundle = namedImage(u"badge"_s);
    ASSERT_TRUE(fromBundle);
    EXPECT_EQ(ns::utf8(fromBundle->path()), (folder_ / "Tool.app/Contents/Resources/badge.png").string());
    EXPECT_TRUE(logged_.empty());
}

TEST_F(NamedImageTest, AnUnknownNameGivesNoImageAndOneErrorLine) {
    EXPECT_EQ(namedImage(u"no-such-image"_s), nullptr);
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_EQ(logged_[0].first, ns::OS_LOG_TYPE_ERROR) << "level 3";
    EXPECT_EQ(logged_[0].second, "Error: there is no named image with name: no-such-image");

    EXPECT_EQ(namedImage(nullptr), nullptr);
    EXPECT_EQ(logged_.size(), 1u) << "no name, no message";
}

}  // namespace
