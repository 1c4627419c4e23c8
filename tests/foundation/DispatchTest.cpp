// The queues: the main queue in submission order on the main thread, the
// global queues on worker threads that grow when blocks wait for each other,
// delayed submission, and blocks that can be waited for with a deadline.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Dispatch.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Thread.hpp"

using namespace ns;
using namespace std::chrono_literals;

namespace {

dispatch_queue_t background() { return dispatch_get_global_queue(DISPATCH_QUEUE_PRIORITY_DEFAULT, 0); }

bool spinMainUntil(const std::function<bool()>& done) { return RunLoop::mainRunLoop()->runUntil(done, 10s); }

TEST(MainQueue, RunsBlocksOnTheMainThreadInSubmissionOrder) {
    std::vector<int> order;
    std::atomic<bool> offMain{false};
    std::thread submitter([&] {
        for (int i = 0; i < 1000; ++i)
            dispatch_async(dispatch_get_main_queue(), [&, i] {
                if (!Thread::isMainThread()) offMain = true;
                order.push_back(i);
            });
    });
    submitter.join();
    ASSERT_TRUE(spinMainUntil([&] { return order.size() == 1000; }));
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(offMain);
}

TEST(MainQueue, ASyncSubmissionFromAnotherThreadWaitsForTheMainThread) {
    std::atomic<bool> returned{false};
    int value = 0;
    std::thread caller([&] {
        dispatch_sync(dispatch_get_main_queue(), [&] { value = Thread::isMainThread() ? 42 : -1; });
        returned = true;
    });
    EXPECT_TRUE(spinMainUntil([&] { return returned.load(); }));
    caller.join();
    EXPECT_EQ(value, 42);
}

TEST(MainQueueDeathTest, ASyncSubmissionFromTheMainThreadStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(dispatch_sync(dispatch_get_main_queue(), [] {}),
                 "Assertion failed: \\(dispatch_sync called on queue already owned by current thread\\)");
}

TEST(GlobalQueue, RunsBlocksOffTheMainThreadAndSyncWaitsForThem) {
    std::atomic<int> offMain{0};
    for (int i = 0; i < 100; ++i) dispatch_sync(background(), [&] { offMain += Thread::isMainThread() ? 0 : 1; });
    EXPECT_EQ(offMain, 100);
}

TEST(GlobalQueue, BlocksThatWaitForEachOtherAllGetAThread) {
    // More blocks than the pool has threads at first, each waiting until all
    // of them run at once: only a growing pool finishes them.
    const int count = static_cast<int>(std::max(4U, std::thread::hardware_concurrency())) + 3;
    std::mutex mutex;
    std::condition_variable changed;
    int started = 0, finished = 0;
    for (int i = 0; i < count; ++i) {
        dispatch_async(background(), [&] {
            std::unique_lock lock(mutex);
            ++started;
            changed.notify_all();
            changed.wait_for(lock, 20s, [&] { return started == count; });
            ++finished;
            changed.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, 20s, [&] { return finished == count; }));
    EXPECT_EQ(started, count);
}

TEST(DispatchAfter, SubmitsToTheQueueNoEarlierThanTheDeadline) {
    const auto start = std::chrono::steady_clock::now();
    std::atomic<bool> ranInBackground{false};
    std::chrono::steady_clock::time_point backgroundAt, mainAt;
    bool ranOnMain = false;
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 60'000'000), background(), [&] {
        backgroundAt = std::chrono::steady_clock::now();
        ranInBackground = !Thread::isMainThread();
    });
    dispatch_after(dispatch_time(DISPATCH_TIME_NOW, 30'000'000), dispatch_get_main_queue(), [&] {
        mainAt = std::chrono::steady_clock::now();
        ranOnMain = Thread::isMainThread();
    });
    EXPECT_TRUE(spinMainUntil([&] { return ranOnMain && ranInBackground; }));
    EXPECT_GE(mainAt - start, 30ms);
    EXPECT_GE(backgroundAt - start, 60ms);
}

TEST(DispatchTime, MovesFromNowOrAGivenTimeAndKeepsForever) {
    const auto before = dispatch_time(DISPATCH_TIME_NOW, 0);
    const auto later = dispatch_time(DISPATCH_TIME_NOW, 1'000'000'000);
    EXPECT_GE(later - before, 1'000'000'000U);
    EXPECT_LT(later - before, 2'000'000'000U);
    EXPECT_EQ(dispatch_time(later, -500), later - 500);
    EXPECT_EQ(dispatch_time(DISPATCH_TIME_FOREVER, -5), DISPATCH_TIME_FOREVER);
    EXPECT_LT(dispatch_time(later, INT64_MAX), DISPATCH_TIME_FOREVER);
}

TEST(DispatchBlocks, WaitAnswersZeroWhenTheBlockRanAndNonZeroWhenTheDeadlinePassed) {
    const auto quick = dispatch_block_create(DISPATCH_BLOCK_INHERIT_QOS_CLASS, [] {});
    dispatch_async(background(), quick);
    EXPECT_EQ(dispatch_block_wait(quick, DISPATCH_TIME_FOREVER), 0);

    std::atomic<bool> finished{false};
    const auto slow = dispatch_block_create(DISPATCH_BLOCK_INHERIT_QOS_CLASS, [&] {
        std::this_thread::sleep_for(200ms);
        finished = true;
    });
    dispatch_async(background(), slow);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(dispatch_block_wait(slow, dispatch_time(DISPATCH_TIME_NOW, 50'000'000)), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_FALSE(finished);
    // The block was not cancelled: it runs to its end.
    EXPECT_EQ(dispatch_block_wait(slow, DISPATCH_TIME_FOREVER), 0);
    EXPECT_TRUE(finished);
}

TEST(DispatchBlocksDeathTest, WaitingForAPlainBlockStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(dispatch_block_wait(dispatch_block_t([] {}), DISPATCH_TIME_NOW),
                 "Assertion failed: \\(block was made by dispatch_block_create\\)");
}

}  // namespace
