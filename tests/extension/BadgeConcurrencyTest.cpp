// Many badge requests at once, for one bundle and for many, and records that
// outlive the process.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "Basalt/Foundation+Halvern.hpp"
#include "extension/BadgeFixture.hpp"
#include "extension/VerdictKey.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/Pipe.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace {

class BadgeConcurrency : public BadgeFixture {};

TEST_F(BadgeConcurrency, ThirtyTwoThreadsLeaveTheRecordsOfOneRequestEach) {
    setToolOutput({"", verifiedOutput("App.app"), entitlementsPlist("<true/>"), ""});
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
        EXPECT_EQ(recordOf(bundle), 3) << bundle;
    }
    EXPECT_EQ(badgeOf(shared), "green");
    EXPECT_EQ(recordOf(shared), 3);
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
    setToolOutput({"", verifiedOutput("App.app"), entitlementsPlist("<true/>"), ""});
    makeExtension()->requestBadgeIdentifierForURL(urlOf(bundle));
    ASSERT_EQ(recordOf(bundle), 3);
    ns::UserDefaults::resetStandardUserDefaults();  // saves, as a normal exit would

    auto child = ns::Task::task();
    child->setLaunchPath(ns::String::withUTF8Lossy(std::filesystem::read_symlink("/proc/self/exe").string()));
    child->setArguments(ns::Array::withObjects({ns::String::withUTF8Lossy(
        "--gtest_filter=BadgeConcurrency.ChildProcessReadsTheRecord")}));
    setenv("PELLORAY_RESTART_HOME", home_.path().c_str(), 1);
    setenv("PELLORAY_RESTART_BUNDLE", bundle.c_str(), 1);
    setenv("PELLORAY_RESTART_TOOL", toolPath().c_str(), 1);
    auto output = ns::Pipe::pipe();
    child->setStandardOutput(output);
    child->setStandardError(output);
    child->launch();
    const auto printed = output->fileHandleForReading()->readDataToEndOfFile();
    child->waitUntilExit();
    unsetenv("PELLORAY_RESTART_HOME");
    unsetenv("PELLORAY_RESTART_BUNDLE");
    unsetenv("PELLORAY_RESTART_TOOL");

    EXPECT_EQ(child->terminationStatus(), 0) << printed->view();
    EXPECT_NE(printed->view().find("[  PASSED  ] 1 test"), std::string_view::npos) << printed->view();
    EXPECT_EQ(toolRuns(), 2) << "the child ran the tool again";
}

}  // namespace
