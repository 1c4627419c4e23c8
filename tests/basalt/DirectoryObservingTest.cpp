// Watching a real folder tree from a string object: one call of the block
// about 2 seconds after a batch of changes, on the thread that started the
// observation; the observation belongs to that very object; stopping lets
// go of the block; and a tree larger than the user's inotify watches is
// reported once and still watched where it can be.
#include <sched.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "basalt/IsolatedLog.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"
#include "support/ChildTest.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;
using testing_support::TemporaryFolder;
using testing_support::writeFile;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

ns::Ref<ns::String> pathOf(const std::filesystem::path& path) { return ns::String::withUTF8(path.string()); }

// Runs the calling thread's run loop for the given time.
void runLoopFor(milliseconds time) {
    ns::RunLoop::currentRunLoop()->runUntil([] { return false; }, time);
}

// Runs it until calls reached count, or for at most limit.
bool runLoopUntilCalled(const std::atomic<int>& calls, int count, milliseconds limit = milliseconds(5000)) {
    return ns::RunLoop::currentRunLoop()->runUntil([&] { return calls >= count; }, limit);
}

// Lowers the user's inotify watches to limit inside a user namespace of
// this process's own (mapping its user to the namespace's root); false
// where the system allows no such namespace.
bool limitInotifyWatches(int limit) {
    const auto uid = std::to_string(::getuid());
    if (::unshare(CLONE_NEWUSER) != 0) return false;
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1\n";
    std::ofstream watches("/proc/sys/user/max_inotify_watches");
    watches << limit << "\n";
    return static_cast<bool>(watches.flush());
}

}  // namespace

TEST(DirectoryObserving, ABatchOfChangesCallsTheBlockOnceAfterTheLatencyOnTheRegisteringThread) {
    const TemporaryFolder root;
    std::filesystem::create_directories(root / "sub");
    writeFile(root / "sub/before", "changed before the observation began");
    std::atomic<int> calls{0};
    std::thread::id calledOn;
    Clock::time_point firstChange, called;
    const auto path = pathOf(root.path());

    std::thread observer([&] {
        startObserving(path, [&] {
            called = Clock::now();
            calledOn = std::this_thread::get_id();
            ++calls;
        });
        runLoopFor(milliseconds(2300));
        EXPECT_EQ(calls, 0) << "a change made before the start was reported";

        firstChange = Clock::now();
        writeFile(root / "new", "created");
        writeFile(root / "sub/before", "changed");
        for (int i = 0; i < 6; ++i) writeFile(root / ("sub/f" + std::to_string(i)), "created in a sub-folder");
        std::filesystem::remove(root / "new");
        std::filesystem::create_directories(root / "sub/deeper");
        EXPECT_TRUE(runLoopUntilCalled(calls, 1));
        runLoopFor(milliseconds(500));
        stopObserving(path);
    });
    const auto registeringThread = observer.get_id();
    observer.join();

    EXPECT_EQ(calls, 1) << "ten changes within the latency are one batch";
    EXPECT_EQ(calledOn, registeringThread);
    const auto delay = std::chrono::duration_cast<milliseconds>(called - firstChange);
    EXPECT_GE(delay.count(), 1900);
    EXPECT_LE(delay.count(), 2600);
}

TEST(DirectoryObserving, TheObservationIsTheStringObjectsAndStoppingReleasesTheBlock) {
    const TemporaryFolder home;
    const testing_support::ScopedVariable homeVariable("HOME", home.path().string());
    std::filesystem::create_directories(home / "watched");
    std::atomic<int> calls{0};
    auto counted = std::make_shared<int>(0);
    const std::weak_ptr<int> blockHolds = counted;
    const auto observed = ns::String::withUnits(u"~/watched");
    startObserving(observed, [&calls, counted] { ++calls; });
    counted.reset();

    stopObserving(ns::String::withUnits(u"~/watched"));  // an equal text, another object
    writeFile(home / "watched/file", "noticed below the home folder");
    EXPECT_TRUE(runLoopUntilCalled(calls, 1));
    EXPECT_FALSE(blockHolds.expired());

    stopObserving(observed);
    EXPECT_TRUE(blockHolds.expired());
    EXPECT_EQ(associatedValueForKey(observed, ns::String::withUnits(u"HVDirectoryObserving")), nullptr);
    stopObserving(observed);  // nothing left to stop
    writeFile(home / "watched/other", "after the end");
    runLoopFor(milliseconds(2500));
    EXPECT_EQ(calls, 1);
}

TEST(DirectoryObserving, AFolderThatCannotBeWatchedStartsNothing) {
    const TemporaryFolder root;
    auto counted = std::make_shared<int>(0);
    const std::weak_ptr<int> blockHolds = counted;
    const auto missing = pathOf(root / "missing");
    startObserving(missing, [counted] {});
    counted.reset();
    EXPECT_TRUE(blockHolds.expired());
    stopObserving(missing);
    startObserving(nullptr, [] {});
}

TEST(DirectoryObserving, RunningOutOfWatchesIsReportedOnceAndTheRestIsStillWatched) {
    EXPECT_EQ(testing_support::runTestInChild("DirectoryObservingChild.*", {"PELLORAY_WATCH_LIMIT_CHILD=1"}), 0);
}

TEST(DirectoryObservingChild, WithFewWatches) {
    if (!std::getenv("PELLORAY_WATCH_LIMIT_CHILD")) GTEST_SKIP() << "only run as the child of RunningOutOfWatches...";
    if (!limitInotifyWatches(3)) GTEST_SKIP() << "no user namespace for a lower limit of inotify watches";
    // Pre-order: the root, a and a/b take the three watches; a/b/c and
    // a/b/c/d get none.
    const TemporaryFolder root;
    std::filesystem::create_directories(root / "a/b/c/d");
    const IsolatedLog log;
    std::atomic<int> calls{0};
    const auto path = pathOf(root.path());
    startObserving(path, [&calls] { ++calls; });
    const auto other = pathOf(root.path());
    startObserving(other, [] {});  // has no watch at all, and is not reported again

    writeFile(root / "a/b/c/file", "unseen");
    writeFile(root / "a/b/c/d/file", "unseen");
    runLoopFor(milliseconds(2500));
    EXPECT_EQ(calls, 0);
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Error: directory observing ran out of inotify watches at " + (root / "a/b/c").string() +
                               "; changes in the folders there and beyond are not observed");

    writeFile(root / "a/b/file", "seen");
    EXPECT_TRUE(runLoopUntilCalled(calls, 1));
    EXPECT_EQ(log.messages().size(), 1u);
    stopObserving(path);
    stopObserving(other);
}
