// Start-up of the library: the globals, empty before it and all set after
// it; one instance per process; the support folder; the build warning; and
// the check of the bundle's private frameworks with its damage alert.
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "Basalt/Basalt/BuildSettings.hpp"
#include "Basalt/Basalt/FeedbackAlerts.hpp"
#include "basalt/LibraryScenario.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/Object.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UncaughtExceptions.hpp"

using library_scenario::Runner;

// Runs after start-up; what it opens shows that start-up went on to it.
LIBRARY_SCENARIO(AfterStartUp) {
    ns::Workspace::sharedWorkspace()->openURL(ns::URL::URLWithString(ns::String::withUTF8("after:start-up")));
}

namespace {

bool noGlobalIsSet() {
    using namespace basalt;
    return !hv && !userDefaults && !fileManager && !notificationCenter && !bundle && !fontManager &&
           !distributedNotificationCenter && !workspace && !application && !processInfo;
}

bool everyGlobalIsSet() {
    using namespace basalt;
    return hv && userDefaults && fileManager && notificationCenter && bundle && fontManager &&
           distributedNotificationCenter && workspace && application && processInfo;
}

// Each case runs in a fresh copy of the test program, so no other test has
// started the library in it.
class LibraryStart : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

[[noreturn]] void startAndCheckGlobals() {
    if (!noGlobalIsSet()) std::exit(1);
    const auto instance = basalt::Basalt::init();
    const bool handlerInstalled = ns::NSGetUncaughtExceptionHandler() == basalt::exceptionHandler;
    std::exit(everyGlobalIsSet() && basalt::hv == instance && handlerInstalled ? 0 : 2);
}

TEST_F(LibraryStart, GlobalsAreEmptyUntilStartUpAndSetAfterIt) {
    EXPECT_EXIT(startAndCheckGlobals(), ::testing::ExitedWithCode(0), "");
}

TEST_F(LibraryStart, ASecondInstanceStopsTheProcess) {
    EXPECT_DEATH(
        {
            basalt::Basalt::init();
            basalt::Basalt::init();
        },
        "Assertion failed: \\(!hv\\), function -\\[Basalt init\\], file Basalt/Basalt\\.");
}

const test_bundle::InfoEntries kPelloray = {{"CFBundleIdentifier", "com.example.pelloray"},
                                            {"CFBundleName", "Pelloray"}};

class StartUp : public ::testing::Test {
protected:
    library_scenario::Outcome start(const test_bundle::InfoEntries& info = kPelloray,
                                    std::vector<std::string> variables = {}) {
        return runner_.run("AfterStartUp", "", {.info = info, .variables = std::move(variables)});
    }
    std::filesystem::path frameworks() const { return runner_.bundle() / "Contents/Frameworks"; }

    Runner runner_;
};

TEST_F(StartUp, CreatesTheMissingSupportFolderWithTheFoldersAboveIt) {
    const auto data = runner_.home() / "deep/data";
    const auto outcome = start(kPelloray, {"XDG_DATA_HOME=" + data.string()});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(std::filesystem::is_directory(data / "Pelloray"));
    EXPECT_EQ(outcome.opened, std::vector<std::string>{"after:start-up"});
    // A second start finds it there.
    EXPECT_EQ(start(kPelloray, {"XDG_DATA_HOME=" + data.string()}).status, 0);
}

TEST_F(StartUp, ABundleWithoutANameStartsWithoutASupportFolder) {
    const auto outcome = start({{"CFBundleIdentifier", "com.example.nameless"}});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.opened, std::vector<std::string>{"after:start-up"});
    EXPECT_FALSE(std::filesystem::exists(runner_.home() / ".local/share"));
}

TEST_F(StartUp, WarnsOnlyInBuildsThatKeepAssertionsWithoutBeingDebugBuilds) {
    const auto outcome = start();
    std::vector<std::string> expected;
    if (!basalt::kIsDebugBuild && basalt::kKeepsAssertions)
        expected.emplace_back("Warning: you are not running in DEBUG mode but have not disabled assertions (NDEBUG)");
    EXPECT_EQ(outcome.log, expected);
}

TEST_F(StartUp, FrameworksWhoseTopFileIsALinkPass) {
    std::filesystem::create_directories(frameworks() / "Foo.framework/Versions/A");
    testing_support::writeFile(frameworks() / "Foo.framework/Versions/A/Foo", "library");
    std::filesystem::create_directory_symlink("A", frameworks() / "Foo.framework/Versions/Current");
    std::filesystem::create_symlink("Versions/Current/Foo", frameworks() / "Foo.framework/Foo");
    const auto outcome = start();
    EXPECT_EQ(outcome.status, 0);
    EXPECT_TRUE(outcome.alerts.empty());
    EXPECT_EQ(outcome.opened, std::vector<std::string>{"after:start-up"});
}

TEST_F(StartUp, ADamagedBundleGetsTheAlertAndEndsWithStatusZero) {
    const struct {
        const char* what;
        std::vector<std::filesystem::path> files;
    } cases[] = {
        {"a framework whose top file is a copy", {"Foo.framework/Foo"}},
        {"a plain library", {"libfoo.dylib"}},
        {"an empty framework", {"Empty.framework/Resources/x"}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(frameworks());
        for (const auto& file : c.files) testing_support::writeFile(frameworks() / file, "copy");
        const auto outcome = start();
        EXPECT_EQ(outcome.status, 0) << c.what;
        ASSERT_EQ(outcome.alerts.size(), 1u) << c.what;
        EXPECT_EQ(outcome.alerts[0].title, "Pelloray");
        EXPECT_EQ(outcome.alerts[0].text,
                  "This application is damaged. Either your download was damaged or you used a faulty program to "
                  "extract the ZIP archive. Please re-download and make sure to use the ZIP decompression built into "
                  "Mac OS X.");
        EXPECT_EQ(outcome.alerts[0].buttons, std::vector<std::string>{"OK"});
        EXPECT_TRUE(outcome.opened.empty()) << c.what << ": start-up went on";
    }
}

}  // namespace
