// finder and its extension cut short: an examination stopped by SIGINT or
// SIGTERM leaves no verdict behind, while an extension killed outright
// leaves the record of the examination it was in, and is started again.
//
// The extension runs from a copy of the installed layout (bin/Pelloray.app
// beside bin/codesign), whose code-signing program is a script that says
// who runs it and then sleeps.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "FinderFixture.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;

class FinderSignals : public FinderFixture {
protected:
    void SetUp() override {
        FinderFixture::SetUp();
#ifndef INSTALLED_TOOL_BESIDE_THE_PROGRAMS
        GTEST_SKIP() << "the installed extension runs a code-signing program of the system";
#endif
        bundle_ = makeBundle("Slow.app", kSandboxed);
        const auto layout = tool_ / "bin";
        std::filesystem::create_directories(layout);
        std::error_code linked;
        std::filesystem::copy(
            APP_BUNDLE, layout / "Pelloray.app",
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::create_hard_links, linked);
        if (linked)
            std::filesystem::copy(APP_BUNDLE, layout / "Pelloray.app", std::filesystem::copy_options::recursive);
        testing_support::writeScript(layout / "codesign",
                                     "echo $$ $PPID > '" + marker().string() + "'\nexec sleep 30\n");
        extension_ = (layout / "Pelloray.app/Contents/PlugIns/PellorayExt.appex").string();
    }

    void TearDown() override {
        if (toolProcess_ > 0) ::kill(toolProcess_, SIGKILL);
        if (finder_ > 0) ::kill(finder_, SIGKILL);
    }

    std::filesystem::path marker() const {
        return apps_.path().parent_path() / (apps_.path().filename().string() + ".tool");
    }

    // Starts finder on the bundles, in a process group of its own when it
    // stands for a terminal's foreground job.
    void startFinder(bool ownGroup) {
        const std::vector<std::string> arguments{FINDER_PROGRAM, "--plain", "--extension", extension_,
                                                 apps_.path().string()};
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownGroup) {
            posix_spawnattr_setpgroup(&attributes, 0);
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        }
        ASSERT_EQ(posix_spawn(&finder_, FINDER_PROGRAM, &actions, &attributes, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }

    // Waits until the code-signing program runs; its parent is the extension.
    pid_t waitForTool() {
        const auto limit = std::chrono::steady_clock::now() + 20s;
        pid_t extension = 0;
        while (std::chrono::steady_clock::now() < limit) {
            std::istringstream said(testing_support::readFile(marker()));
            if (said >> toolProcess_ >> extension) return extension;
            std::this_thread::sleep_for(10ms);
        }
        ADD_FAILURE() << "the code-signing program did not run";
        return 0;
    }

    // finder's exit status (128 + the signal when one ended it), or -1 when
    // it did not end within 20 seconds.
    int waitForFinder() {
        const auto limit = std::chrono::steady_clock::now() + 20s;
        int status = 0;
        while (::waitpid(finder_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limit) return -1;
            std::this_thread::sleep_for(10ms);
        }
        finder_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Whether the bundle's record in the store on disk reaches record within
    // a few seconds (the store saves its writes soon after they are made).
    bool recordReaches(std::int64_t record) const {
        const auto limit = std::chrono::steady_clock::now() + 5s;
        while (recordOf(bundle_) != record)
            if (std::chrono::steady_clock::now() > limit)
                return false;
            else
                std::this_thread::sleep_for(10ms);
        return true;
    }

    std::string output() const { return (tool_ / "output").string(); }
    std::string errors() const { return (tool_ / "errors").string(); }

    std::filesystem::path bundle_;
    std::string extension_;
    pid_t finder_ = 0;
    pid_t toolProcess_ = 0;
};

TEST_F(FinderSignals, AnExaminationCutShortBySIGINTOrSIGTERMLeavesNoVerdict) {
    const struct {
        int signal;
        bool toTheGroup;  // as a terminal sends Ctrl-C to its foreground job
    } cases[] = {{SIGINT, true}, {SIGTERM, false}};
    for (const auto& each : cases) {
        std::filesystem::remove(marker());
        startFinder(each.toTheGroup);
        ASSERT_NE(waitForTool(), 0);
        ASSERT_TRUE(recordReaches(1)) << "the examination has begun";
        ASSERT_EQ(::kill(each.toTheGroup ? -finder_ : finder_, each.signal), 0);
        EXPECT_EQ(waitForFinder(), 128 + each.signal) << testing_support::readFile(errors());
        EXPECT_EQ(recordOf(bundle_), 0) << "the bundle is examined afresh next time";
        EXPECT_EQ(testing_support::readFile(output()), "") << "no badge was decided";
        EXPECT_EQ(::waitpid(toolProcess_, nullptr, WNOHANG), -1) << "the tool is not finder's child";
        EXPECT_NE(::kill(toolProcess_, 0) == 0 ? std::string("running") : std::string("ended"), "running")
            << "the tool was stopped";
    }
}

TEST_F(FinderSignals, AnExtensionKilledMidExaminationLeavesItsRecordAndIsStartedAgain) {
    startFinder(false);
    const pid_t extension = waitForTool();
    ASSERT_NE(extension, 0);
    ASSERT_TRUE(recordReaches(1)) << "the examination's record is saved";
    ASSERT_EQ(::kill(extension, SIGKILL), 0);
    EXPECT_EQ(waitForFinder(), 0);
    EXPECT_NE(
        testing_support::readFile(errors()).find("finder: the extension ended by signal 9 (Killed); starting it again"),
        std::string::npos)
        << testing_support::readFile(errors());
    EXPECT_EQ(testing_support::readFile(output()), "red\t" + bundle_.string() + "\n")
        << "asked again, the new extension answers from the record";
    EXPECT_EQ(recordOf(bundle_), 1);
}

}  // namespace
