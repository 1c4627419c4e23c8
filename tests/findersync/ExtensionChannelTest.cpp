// An extension in its own process and its host, over the channel: the test
// extension TestSync (TestExtension/main.cpp) answers by the names of the
// items asked about.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/findersync/ExtensionHost.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/Pipe.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/URL.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

namespace {

using namespace std::chrono_literals;

std::string pathOf(const ns::Ref<ns::URL>& url) { return ns::fileSystemRepresentation(url->path()).value_or("?"); }

class ExtensionChannel : public ::testing::Test {
protected:
    void SetUp() override { setenv("HOME", home_.path().c_str(), 1); }

    // Starts TestSync, recording every answer and every restart.
    std::unique_ptr<fi::ExtensionHost> start(unsigned restarts = 1) {
        fi::ExtensionHost::Events events;
        events.answered = [this](std::uint64_t id, const ns::Ref<ns::URL>& url, const ns::Ref<ns::String>& badge) {
            answers_[id] = Answer{pathOf(url), badge ? ns::utf8(badge) : "-"};
        };
        events.restarting = [this](const std::string& why) { restarts_.push_back(why); };
        auto host = fi::ExtensionHost::start(TEST_EXTENSION_BUNDLE, std::move(events), restarts);
        EXPECT_TRUE(host.ok()) << (host ? "" : host.reason());
        return host ? std::move(*host) : nullptr;
    }

    ns::Ref<ns::URL> item(const std::string& name) const {
        return ns::URL::fileURLWithPath(ns::String::withFileSystemRepresentation((items_ / name).string()), false);
    }

    // Serves until done answers true; fails the test after 20 seconds.
    void serveUntil(fi::ExtensionHost& host, const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the extension did not answer";
            const auto served = host.serve();
            ASSERT_TRUE(served.ok()) << served.reason();
        }
    }

    struct Answer {
        std::string path;
        std::string badge;
        bool operator==(const Answer&) const = default;
    };

    testing_support::TemporaryFolder home_;
    testing_support::TemporaryFolder items_;
    std::map<std::uint64_t, Answer> answers_;
    std::vector<std::string> restarts_;
};

TEST_F(ExtensionChannel, TheRegistrationsArriveBeforeTheFirstAnswer) {
    const auto host = start();
    ASSERT_TRUE(host);
    // start() has returned: everything the principal registered is known.
    ASSERT_EQ(host->monitoredFolders().size(), 1u);
    EXPECT_EQ(host->monitoredFolders()[0]->absoluteString()->view(), u"file:///monitored/");
    ASSERT_EQ(host->badges().size(), 2u);
    EXPECT_EQ(ns::utf8(host->badges()[0].identifier), "green");
    EXPECT_EQ(ns::utf8(host->badges()[0].label), "Green");
    ASSERT_TRUE(host->badges()[0].image);
    EXPECT_TRUE(std::filesystem::is_regular_file(pathOf(host->badges()[0].image)));
    EXPECT_EQ(ns::utf8(host->badges()[1].identifier), "red");
    EXPECT_FALSE(host->badges()[1].image) << "its image resource is missing";

    const auto bundle = host->requestBadge(item("Some.app"));
    const auto plain = host->requestBadge(item("Readme.txt"));
    serveUntil(*host, [&] { return answers_.size() == 2; });
    EXPECT_EQ(answers_[bundle], (Answer{(items_ / "Some.app").string(), "green"}));
    EXPECT_EQ(answers_[plain], (Answer{(items_ / "Readme.txt").string(), "-"}));
}

// Four requests that each wait until all four are being served: they are
// answered only when served side by side.
TEST_F(ExtensionChannel, RequestsAreServedSideBySide) {
    const auto host = start();
    ASSERT_TRUE(host);
    for (const char* name : {"together-4-a", "together-4-b", "together-4-c", "together-4-d"})
        host->requestBadge(item(name));
    serveUntil(*host, [&] { return answers_.size() == 4; });
    for (const auto& [id, answer] : answers_) EXPECT_EQ(answer.badge, "green") << answer.path;
}

TEST_F(ExtensionChannel, ClosingTheChannelFinishesTheRequestsInHand) {
    const auto host = start();
    ASSERT_TRUE(host);
    for (const char* name : {"slow-1", "slow-2", "slow-3", "Late.app"}) host->requestBadge(item(name));
    host->close();
    serveUntil(*host, [&] { return host->finished(); });
    EXPECT_EQ(answers_.size(), 4u);
    EXPECT_EQ(answers_[4].badge, "green");
    EXPECT_TRUE(host->preferencesSaved());
    EXPECT_TRUE(restarts_.empty());
}

TEST_F(ExtensionChannel, AnExtensionThatDiesAfterTheChannelClosedHasNotSaved) {
    const auto host = start();
    ASSERT_TRUE(host);
    host->requestBadge(item("slow-1"));
    host->close();
    ASSERT_EQ(::kill(host->processIdentifier(), SIGKILL), 0);
    serveUntil(*host, [&] { return host->finished(); });
    EXPECT_FALSE(host->preferencesSaved());
    EXPECT_TRUE(restarts_.empty()) << "a closed channel is not served again";
}

TEST_F(ExtensionChannel, AnExtensionThatDiesIsStartedAgainAndAskedAgainForWhatWasInHand) {
    const auto host = start();
    ASSERT_TRUE(host);
    const auto first = host->requestBadge(item("slow-first"));
    const auto dying = host->requestBadge(item("die-once"));
    const auto after = host->requestBadge(item("After.app"));
    serveUntil(*host, [&] { return answers_.size() == 3; });
    ASSERT_EQ(restarts_.size(), 1u);
    EXPECT_NE(restarts_[0].find("ended by signal 9"), std::string::npos) << restarts_[0];
    EXPECT_EQ(answers_[first].badge, "-");
    EXPECT_EQ(answers_[dying].badge, "red") << "asked again of the new process";
    EXPECT_EQ(answers_[after].badge, "green");
    EXPECT_EQ(host->badges().size(), 2u) << "the new process registered anew";
}

TEST_F(ExtensionChannel, ASecondDeathEndsTheHost) {
    const auto host = start();
    ASSERT_TRUE(host);
    host->requestBadge(item("die"));
    const auto limit = std::chrono::steady_clock::now() + 20s;
    ns::Result<fi::ExtensionHost::Served> served = fi::ExtensionHost::Served::Working;
    while (served.ok() && std::chrono::steady_clock::now() < limit) served = host->serve();
    ASSERT_FALSE(served.ok());
    EXPECT_NE(served.reason().find("for the second time"), std::string::npos) << served.reason();
    EXPECT_EQ(restarts_.size(), 1u);
}

TEST_F(ExtensionChannel, AnExtensionThatHangsBeforeItIsReadyIsEndedAndStartedAgainOnce) {
    const testing_support::ScopedVariable hang("TESTSYNC_HANG", "1");
    fi::ExtensionHost::Events events;
    events.restarting = [this](const std::string& why) { restarts_.push_back(why); };
    const auto began = std::chrono::steady_clock::now();
    const auto host = fi::ExtensionHost::start(TEST_EXTENSION_BUNDLE, std::move(events), 1, 200ms);
    ASSERT_FALSE(host.ok());
    EXPECT_EQ(host.reason(), "the extension was not ready within 0.2 s");
    EXPECT_EQ(restarts_, std::vector<std::string>{"was not ready within 0.2 s"});
    EXPECT_LT(std::chrono::steady_clock::now() - began, 10s) << "both processes were ended, not waited for";
}

// A request waiting for a tool is cut short by the host's interruption: the
// tool is stopped, the request ends, and the extension with it, long before
// the tool would have.
TEST_F(ExtensionChannel, AnInterruptionStopsTheToolsTheRequestsWaitFor) {
    const auto host = start();
    ASSERT_TRUE(host);
    const auto id = host->requestBadge(item("tool-1"));
    const auto started = std::chrono::steady_clock::now();
    // The request goes out while the host serves; the host is woken once the
    // tool runs.
    int wake[2];
    ASSERT_EQ(::pipe(wake), 0);
    std::thread watcher([&] {
        while (!std::filesystem::exists(items_ / "tool-1") && std::chrono::steady_clock::now() - started < 20s)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(::write(wake[1], "!", 1), 1);
    });
    auto served = host->serve(wake[0]);
    while (served.ok() && *served != fi::ExtensionHost::Served::Woken) served = host->serve(wake[0]);
    watcher.join();
    ::close(wake[0]);
    ::close(wake[1]);
    ASSERT_TRUE(served.ok() && *served == fi::ExtensionHost::Served::Woken);
    ASSERT_TRUE(std::filesystem::exists(items_ / "tool-1")) << "the tool did not start";
    host->close();
    host->interrupt();
    serveUntil(*host, [&] { return host->finished(); });
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);
    EXPECT_EQ(answers_[id].badge, "red") << "the tool was stopped by a signal";
}

// The channel by hand: lines that are no messages are reported on standard
// error and skipped, and the extension serves the next line.
TEST_F(ExtensionChannel, AMalformedOrUnknownLineIsReportedAndSkipped) {
    const auto input = ns::Pipe::pipe();
    const auto output = ns::Pipe::pipe();
    const auto errors = ns::Pipe::pipe();
    const auto task = ns::Task::task();
    task->setLaunchPath(ns::String::withUTF8(TEST_EXTENSION_BUNDLE "/Contents/MacOS/TestSync"));
    task->setStandardInput(input);
    task->setStandardOutput(output);
    task->setStandardError(errors);
    task->launch();
    const std::string lines =
        "not json\n"
        "{\"kind\":\"fly\"}\n"
        "{\"kind\":\"request-badge\",\"id\":-1,\"url\":\"file:///x\"}\n"
        "{\"kind\":\"hello\",\"version\":99}\n"
        "{\"kind\":\"request-badge\",\"id\":7,\"url\":\"file:///items/Some.app\"}";  // the last line has no line feed
    input->fileHandleForWriting()->writeData(ns::Data::withString(lines));
    input->fileHandleForWriting()->closeFile();
    const std::string answers(output->fileHandleForReading()->readDataToEndOfFile()->view());
    const std::string said(errors->fileHandleForReading()->readDataToEndOfFile()->view());
    task->waitUntilExit();

    EXPECT_EQ(task->terminationStatus(), 0);
    for (const char* report : {"line 1 skipped: not JSON", "line 2 skipped: unknown kind \"fly\"",
                               "line 3 skipped: \"id\" must be", "line 4 skipped: the host speaks channel version 99"})
        EXPECT_NE(said.find(report), std::string::npos) << report << " in: " << said;
    EXPECT_NE(answers.find(R"({"identifier":"green","kind":"badge-set","request":7,"url":"file:///items/Some.app"})"),
              std::string::npos)
        << answers;
    EXPECT_NE(answers.find(R"({"id":7,"kind":"request-done"})"), std::string::npos) << answers;
    EXPECT_TRUE(answers.ends_with("{\"kind\":\"closing\",\"saved\":true}\n")) << answers;
}

// The entry reads its own bundle: one that names no class of the program is
// refused before anything is served.
TEST_F(ExtensionChannel, ABundleNamingAnotherPrincipalClassIsRefused) {
    const auto copy = items_ / "Other.appex";
    std::filesystem::copy(TEST_EXTENSION_BUNDLE, copy, std::filesystem::copy_options::recursive);
    auto plist = testing_support::readFile(copy / "Contents/Info.plist");
    plist.replace(plist.find("<string>TestSync</string>\n\t</dict>"), 25, "<string>Nobody</string>");
    testing_support::writeFile(copy / "Contents/Info.plist", plist);

    const auto host = fi::ExtensionHost::start(copy.string(), {}, 0);
    ASSERT_FALSE(host.ok());
    EXPECT_NE(host.reason().find("exited with status 1"), std::string::npos) << host.reason();
}

}  // namespace
