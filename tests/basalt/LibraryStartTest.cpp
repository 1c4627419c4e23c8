// The library instance and its globals: empty before start-up, all set after
// it, and one instance per process.
#include <cstdlib>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "platform/foundation/Object.hpp"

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
    std::exit(everyGlobalIsSet() && basalt::hv == instance ? 0 : 2);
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

}  // namespace
