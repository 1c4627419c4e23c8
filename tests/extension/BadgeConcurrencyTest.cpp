// Many badge requests at once, for one bundle and for many, and records that
// outlive the process.
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "extension/BadgeFixture.hpp"
#include "extension/Verdict.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/ChildTest.hpp"

using pelloray::record;
using pelloray::Verdict;

namespace {

class BadgeConcurrency : public BadgeFixture {};

TEST_F(BadgeConcurrency, ThirtyTwoThreadsLeaveTheRecordsOfOneRequestEach) {
    setToolOutput({"", verifiedOutput(), entitlementsPlist("<true/>"), executableLine()});
    std::vector<std::filesystem::path> bundles;
    for (int i = 0; i < 8; ++i) bundles.push_back(makeBundle("App" + std::to_string(i) + ".app"));
    const auto shared = makeBundle("Shared.app");
    const auto extension = makeExtension();

    std::vector<std::thread> threads;
    for (int i = 0; i < 32; ++i) {
        threads.emplace_back([&, i] {
            extension->requestBadgeIdentifierForURL(urlOf(i % 2 ? shared : bundles[static_cast<std::size_t>(i / 4)]));
        });
    }
    for (auto& thread : threads) thread.join();

    for (const auto& bundle : bundles) {
        EXPECT_EQ(badgeOf(bundle), "green") << bundle;
        EXPECT_EQ(recordOf(bundle), record(Verdict::Sandboxed)) << bundle;
    }
    EXPECT_EQ(badgeOf(shared), "green");
    EXPECT_EQ(recordOf(shared), record(Verdict::Sandboxed));
    EXPECT_EQ(storedEntries(), 9u);
}

// Run as a child by the test below: the record must be read back from the
// file the parent left, so the tool is not run again.
TEST_F(BadgeConcurrency, ChildProcessReadsTheRecord) {
    const char* home = std::getenv("PELLORAY_RESTART_HOME");
    const char* bundle = std::getenv("PELLORAY_RESTART_BUNDLE");
    const char* tool = std::getenv("PELLORAY_RESTART_TOOL");
    if (!home || !bundle || !tool) GTEST_SKIP() << "only run as the child of RecordsSurviveARestart";
    setenv("HOME", home, 1);
    ns::UserDefaults::resetStandardUserDefaults();
    makeExtension(tool)->requestBadgeIdentifierForURL(urlOf(bundle));
    EXPECT_EQ(badgeOf(bundle), "green");
}

TEST_F(BadgeConcurrency, RecordsSurviveARestart) {
    const auto bundle = makeBundle("App.app");
    setToolOutput({"", verifiedOutput(), entitlementsPlist("<true/>"), executableLine()});
    makeExtension()->requestBadgeIdentifierForURL(urlOf(bundle));
    ASSERT_EQ(recordOf(bundle), record(Verdict::Sandboxed));
    ns::UserDefaults::resetStandardUserDefaults();  // saves, as a normal exit would

    const int status = testing_support::runTestInChild(
        "BadgeConcurrency.ChildProcessReadsTheRecord",
        {"PELLORAY_RESTART_HOME=" + home_.path().string(), "PELLORAY_RESTART_BUNDLE=" + bundle.string(),
         "PELLORAY_RESTART_TOOL=" + toolPath().string()});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(toolRuns(), 2) << "the child ran the tool again";
}

}  // namespace
