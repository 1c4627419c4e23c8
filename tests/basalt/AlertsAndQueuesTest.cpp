// The plain alert with its buttons and answers, and the queue helpers: where
// each runs its block, when, and whether it waits.
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/ScriptedAlertPresenter.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Thread.hpp"

using namespace basalt;
using ns::operator""_s;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

bool spinMainUntil(const std::function<bool()>& done) { return ns::RunLoop::mainRunLoop()->runUntil(done, 10s); }

class Alerts : public ::testing::Test {
protected:
    void TearDown() override { ns::AlertPresenter::setCurrent(nullptr); }
};

TEST_F(Alerts, OnlyPresentTitlesBecomeButtonsAndAnswersCountThem) {
    const auto none = ns::Ref<ns::String>();
    const struct {
        ns::Ref<ns::String> first, second, third;
        std::size_t press;
        std::vector<std::u16string> buttons;
        ns::NSModalResponse answer;
    } cases[] = {
        {none, u"Only"_s, none, 1, {u"Only"}, 1000},
        {none, none, none, 1, {u"OK"}, 1000},
        {u"One"_s, u"Two"_s, u"Three"_s, 1, {u"One", u"Two", u"Three"}, 1000},
        {u"One"_s, u"Two"_s, u"Three"_s, 2, {u"One", u"Two", u"Three"}, 1001},
        {u"One"_s, u"Two"_s, u"Three"_s, 3, {u"One", u"Two", u"Three"}, 1002},
        {u"One"_s, none, u"Three"_s, 2, {u"One", u"Three"}, 1001},
    };
    const auto application = ns::Application::sharedApplication();
    for (const auto& c : cases) {
        const auto presenter = ns::ScriptedAlertPresenter::install({c.press});
        const auto activations = application->activationCount();
        EXPECT_EQ(alert(u"Title"_s, u"Message"_s, c.first, c.second, c.third), c.answer);
        EXPECT_EQ(application->activationCount(), activations + 1);
        const auto records = presenter->shown();
        ASSERT_EQ(records.size(), 1u);
        const auto& shown = records[0].alert;
        EXPECT_EQ(shown.messageText, u"Title");
        EXPECT_EQ(shown.informativeText, u"Message");
        EXPECT_EQ(shown.buttons, c.buttons);
    }
}

TEST(AlertsDeathTest, AnAlertOffTheMainThreadStopsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([] { alert(u"T"_s, u"M"_s, u"OK"_s, nullptr, nullptr); }).join(),
                 "Assertion failed: \\(\\[NSThread currentThread\\] == \\[NSThread mainThread\\]\\), function alert, "
                 "file Basalt/Basalt\\.");
}

TEST(MainQueueHelpers, SyncOnTheMainThreadRunsAtOnceAndFromElsewhereWaits) {
    bool ran = false;
    dispatch_sync_main([&] { ran = true; });
    EXPECT_TRUE(ran);

    std::atomic<bool> returned{false};
    bool onMain = false;
    std::thread other([&] {
        dispatch_sync_main([&] { onMain = ns::Thread::isMainThread(); });
        returned = true;
    });
    EXPECT_TRUE(spinMainUntil([&] { return returned.load(); }));
    other.join();
    EXPECT_TRUE(onMain);
}

TEST(MainQueueHelpers, AsyncOnTheMainThreadRunsOnlyOnceTheRunLoopDoes) {
    bool ran = false;
    dispatch_async_main([&] { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_TRUE(spinMainUntil([&] { return ran; }));
}

TEST(MainQueueHelpers, AfterRunsOnTheMainThreadNoEarlierThanTheDelay) {
    const auto start = Clock::now();
    Clock::time_point ranAt;
    bool onMain = false;
    dispatch_after_main(
        [&] {
            ranAt = Clock::now();
            onMain = ns::Thread::isMainThread();
        },
        0.25F);
    EXPECT_TRUE(spinMainUntil([&] { return onMain; }));
    EXPECT_GE(ranAt - start, 250ms);
}

TEST(BackgroundHelpers, RunOffTheMainThread) {
    std::atomic<int> offMain{0};
    dispatch_sync_back([&] { offMain += ns::Thread::isMainThread() ? 0 : 1; });
    EXPECT_EQ(offMain, 1);  // sync waited for it

    std::atomic<bool> asyncRan{false}, afterRan{false};
    const auto start = Clock::now();
    std::atomic<Clock::rep> afterDelay{0};
    dispatch_async_back([&] { asyncRan = !ns::Thread::isMainThread(); });
    dispatch_after_back(
        [&] {
            afterDelay = (Clock::now() - start).count();
            afterRan = !ns::Thread::isMainThread();
        },
        0.1F);
    EXPECT_TRUE(spinMainUntil([&] { return asyncRan && afterRan; }));
    EXPECT_GE(Clock::duration(afterDelay.load()), 100ms);
}

TEST(BackgroundHelpers, SyncWithATimeLimitTellsWhetherTheWaitRanOut) {
    EXPECT_FALSE(dispatch_sync_back_timeout([] {}, 5.0F));

    std::atomic<bool> finished{false};
    const auto start = Clock::now();
    EXPECT_TRUE(dispatch_sync_back_timeout(
        [&] {
            std::this_thread::sleep_for(300ms);
            finished = true;
        },
        0.05F));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 50ms);
    EXPECT_LT(waited, 300ms);
    EXPECT_FALSE(finished);
    EXPECT_TRUE(spinMainUntil([&] { return finished.load(); }));
}

TEST(QueueDelays, SecondsBecomeNanosecondsInSinglePrecision) {
    const struct {
        float seconds;
        std::int64_t nanoseconds;
    } cases[] = {
        {0.5F, 500000000},
        {0.7F, 700000000},  // 699999988 in double precision
        {0.1F, 100000000},
        {-0.25F, -250000000},
        {0.0F, 0},
        {1e30F, std::numeric_limits<std::int64_t>::max()},
        {-1e30F, std::numeric_limits<std::int64_t>::min()},
        {std::nanf(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(detail::dispatchNanoseconds(c.seconds), c.nanoseconds) << c.seconds;
}

}  // namespace
