// Running a command list: what the child wrote to either stream comes back as
// one text, the status goes to its out-location, the arguments reach the child
// as they are, and the failures (no such program, output that is not UTF-8)
// answer absent. The size warning is read from a recording system log, with
// HOME in a fresh folder so the log's preference slots are the test's own.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/SystemLog.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;

namespace {

ns::Ref<ns::Array> command(const std::vector<std::string>& members) {
    ns::Array::Storage storage;
    for (const auto& member : members) storage.push_back(ns::String::withUTF8(member));
    return ns::Array::withObjects(std::move(storage));
}

ns::Ref<ns::Array> shell(const std::string& script) { return command({"/bin/sh", "-c", script}); }

std::string textOf(const ns::Ref<ns::String>& text) { return text ? ns::utf8(text) : "(absent)"; }

}  // namespace

TEST(RunAsTask, AnswersBothStreamsInTheOrderWrittenAndTheStatus) {
    struct Case {
        const char* name;
        ns::Ref<ns::Array> command;
        std::string output;
        std::int64_t status;
    };
    const Case cases[] = {
        {"standard output", command({"/bin/echo", "hello"}), "hello\n", 0},
        {"standard error only", shell("printf oops >&2"), "oops", 0},
        {"both, interleaved", shell("printf a; printf b >&2; printf c; printf d >&2"), "abcd", 0},
        {"nothing written", command({"/bin/true"}), "", 0},
        {"a failing child", shell("printf 'partial'; exit 3"), "partial", 3},
        {"more than a pipe holds", shell("head -c 1000000 /dev/zero | tr '\\0' x"), std::string(1000000, 'x'), 0},
        {"ended by a signal", shell("kill -TERM $$"), "", 128 + 15},
    };
    for (const auto& c : cases) {
        std::int64_t status = -99;
        const auto output = runAsTaskWithTerminationStatus(c.command, &status);
        ASSERT_TRUE(output) << c.name;
        EXPECT_EQ(ns::utf8(output), c.output) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(textOf(runAsTask(c.command)), c.output) << c.name << ", without a status";
    }
}

TEST(RunAsTask, ArgumentsReachTheChildOneEachAndUnchanged) {
    testing_support::TemporaryFolder folder;
    const auto script = folder / "arguments";
    testing_support::writeScript(script, "printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done");

    EXPECT_EQ(textOf(runAsTask(command({script.string()}))), "0\n") << "only the launch path";
    const std::vector<std::string> tricky = {"two words", "\"quoted\"", "'single'", "*", "$HOME", "a;b", "", "é"};
    std::vector<std::string> members = {script.string()};
    members.insert(members.end(), tricky.begin(), tricky.end());
    std::string expected = std::to_string(tricky.size()) + "\n";
    for (const auto& argument : tricky) expected += "[" + argument + "]\n";
    EXPECT_EQ(textOf(runAsTask(command(members))), expected);
}

TEST(RunAsTask, FailuresAnswerAbsent) {
    std::int64_t status = 77;
    EXPECT_FALSE(runAsTaskWithTerminationStatus(command({"/no/such/program"}), &status));
    EXPECT_EQ(status, 77) << "a launch failure leaves the status alone";
    EXPECT_FALSE(runAsTaskWithTerminationStatus(command({"/etc/hostname"}), &status)) << "not executable";
    EXPECT_EQ(status, 77);
    EXPECT_FALSE(runAsTask(command({"relative/program"})));
    EXPECT_FALSE(runAsTask(ns::Array::withObjects({ns::Array::array()}))) << "a launch path that is no text";

    EXPECT_FALSE(runAsTaskWithTerminationStatus(shell("printf '\\377\\376'; exit 5"), &status)) << "not UTF-8";
    EXPECT_EQ(status, 5) << "the status of a child whose output is no text is still reported";

    EXPECT_FALSE(runAsTask(ns::Array::array()));
    EXPECT_FALSE(runAsTask(nullptr));
}

class RunAsTaskLog : public testing::Test {
protected:
    void SetUp() override {
        ns::UserDefaults::resetStandardUserDefaults();
        ns::setSystemLogSink([this](const ns::SystemLogEntry& entry) { logged_.emplace_back(entry.message); });
    }
    void TearDown() override {
        ns::setSystemLogSink({});
        ns::UserDefaults::resetStandardUserDefaults();
    }

    std::vector<std::string> logged_;

private:
    testing_support::TemporaryFolder home_;
    testing_support::ScopedVariable homeVariable_{"HOME", home_.path().string()};
};

TEST_F(RunAsTaskLog, ArgumentsAbove200000UnitsAreReportedOnceAndTheChildStillRuns) {
    // Lengths count UTF-16 units: "é" is one unit, "😀" two. The system takes
    // no single argument this long, so the units are spread over several.
    std::vector<std::string> members = {"/bin/sh", "-c", "printf ran"};
    for (int i = 0; i < 19; ++i) members.emplace_back(10000, 'a');
    members.push_back(std::string(200000 - 2 - 10 - 190000 - 2, 'b') + "😀");
    EXPECT_EQ(textOf(runAsTask(command(members))), "ran");
    EXPECT_TRUE(logged_.empty()) << "exactly 200000 units is not reported";

    members.back() += "é";
    EXPECT_EQ(textOf(runAsTask(command(members))), "ran");
    ASSERT_EQ(logged_.size(), 1u);
    EXPECT_EQ(logged_[0], "Error: task argument size approaching or above limit, spawn will fail");
}
