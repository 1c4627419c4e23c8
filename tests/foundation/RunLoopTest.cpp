// Run loops: blocks in order and by mode, nested runs, timers, descriptor
// sources, stopping, and the thread objects that tell the main thread.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Thread.hpp"
#include "platform/foundation/Timer.hpp"

using namespace ns;
using namespace std::chrono_literals;

namespace {

RunLoop::Clock::time_point in(RunLoop::Clock::duration duration) { return RunLoop::Clock::now() + duration; }

TEST(RunLoops, BlocksFromOtherThreadsRunOnTheLoopsThreadInOrder) {
    const auto loop = RunLoop::mainRunLoop();
    std::vector<int> order;
    std::atomic<bool> offMain{false};
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i)
            loop->performBlock([&order, &offMain, i] {
                if (!Thread::isMainThread()) offMain = true;
                order.push_back(i);
            });
    });
    producer.join();
    EXPECT_TRUE(loop->runUntil([&] { return order.size() == 100; }, 5s));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    EXPECT_FALSE(offMain);
}

TEST(RunLoops, ARunDoesOnlyTheWorkOfItsMode) {
    const auto loop = RunLoop::currentRunLoop();
    std::vector<const char*> ran;
    loop->performBlock([&] { ran.push_back("modal"); }, NSModalPanelRunLoopMode);
    loop->performBlock([&] { ran.push_back("default"); }, NSDefaultRunLoopMode);
    loop->performBlock([&] { ran.push_back("common"); });
    EXPECT_TRUE(loop->runMode(NSDefaultRunLoopMode, in(1s)));
    EXPECT_EQ(ran, (std::vector<const char*>{"default", "common"}));
    EXPECT_TRUE(loop->runMode(NSModalPanelRunLoopMode, in(1s)));
    EXPECT_EQ(ran, (std::vector<const char*>{"default", "common", "modal"}));
    EXPECT_FALSE(loop->runMode(NSDefaultRunLoopMode, in(20ms)));
}

TEST(RunLoops, ANestedRunTakesTheBlocksAfterTheOneThatRunsItInOrder) {
    const auto loop = RunLoop::currentRunLoop();
    std::vector<int> order;
    loop->performBlock([&] {
        order.push_back(1);
        loop->performBlock([&] { order.push_back(4); });
        // A modal run, as an alert's.
        while (order.size() < 4) loop->runMode(NSModalPanelRunLoopMode, in(1s));
        order.push_back(5);
    });
    loop->performBlock([&] { order.push_back(2); });
    loop->performBlock([&] { order.push_back(3); });
    EXPECT_TRUE(loop->runUntil([&] { return order.size() == 5; }, 5s));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(RunLoops, BlocksAddedDuringARunWaitForTheNextOne) {
    const auto loop = RunLoop::currentRunLoop();
    int runs = 0;
    std::function<void()> again = [&] {
        ++runs;
        loop->performBlock(again);
    };
    loop->performBlock(again);
    EXPECT_TRUE(loop->runMode(NSDefaultRunLoopMode, in(1s)));
    EXPECT_EQ(runs, 1);
    loop->runMode(NSDefaultRunLoopMode, in(1s));
    EXPECT_EQ(runs, 2);
    again = [] {};
    loop->runMode(NSDefaultRunLoopMode, in(1s));
}

TEST(RunLoops, TimersFireInTheirModeUntilInvalidated) {
    const auto loop = RunLoop::currentRunLoop();
    int once = 0, repeated = 0, modal = 0;
    const auto start = RunLoop::Clock::now();
    RunLoop::Clock::time_point firedAt;
    loop->addTimer(Timer::timerWithTimeInterval(0.05, false,
                                                [&](const Ref<Timer>&) {
                                                    ++once;
                                                    firedAt = RunLoop::Clock::now();
                                                }),
                   NSDefaultRunLoopMode);
    const auto repeating = Timer::timerWithTimeInterval(0.01, true, [&](const Ref<Timer>& timer) {
        if (++repeated == 3) timer->invalidate();
    });
    loop->addTimer(repeating, NSRunLoopCommonModes);
    loop->addTimer(Timer::timerWithTimeInterval(0.01, false, [&](const Ref<Timer>&) { ++modal; }),
                   NSModalPanelRunLoopMode);

    EXPECT_TRUE(loop->runUntil([&] { return once == 1 && repeated == 3; }, 5s));
    EXPECT_EQ(once, 1);
    EXPECT_GE(firedAt - start, 50ms);
    EXPECT_EQ(repeated, 3);
    EXPECT_FALSE(repeating->isValid());
    EXPECT_EQ(modal, 0);
    loop->runMode(NSModalPanelRunLoopMode, in(1s));
    EXPECT_EQ(modal, 1);
}

TEST(RunLoops, ADescriptorSourceIsCalledWhenItCanBeRead) {
    const auto loop = RunLoop::currentRunLoop();
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string received;
    const auto token = loop->addFileDescriptorSource(
        fds[0],
        [&] {
            char buffer[16];
            const auto count = ::read(fds[0], buffer, sizeof buffer);
            if (count > 0) received.append(buffer, static_cast<std::size_t>(count));
        },
        NSDefaultRunLoopMode);
    EXPECT_FALSE(loop->runMode(NSDefaultRunLoopMode, in(20ms)));
    std::thread writer([&] { ASSERT_EQ(::write(fds[1], "ping", 4), 4); });
    EXPECT_TRUE(loop->runUntil([&] { return received == "ping"; }, 5s));
    writer.join();

    loop->removeFileDescriptorSource(token);
    ASSERT_EQ(::write(fds[1], "more", 4), 4);
    EXPECT_FALSE(loop->runMode(NSDefaultRunLoopMode, in(20ms)));
    EXPECT_EQ(received, "ping");
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST(RunLoops, StopEndsRunFromAnotherThread) {
    const auto loop = RunLoop::currentRunLoop();
    std::thread stopper([&] {
        std::this_thread::sleep_for(30ms);
        loop->stop();
    });
    const auto start = RunLoop::Clock::now();
    loop->run();
    EXPECT_GE(RunLoop::Clock::now() - start, 30ms);
    stopper.join();
    // The stop was used up by run.
    loop->performBlock([] {});
    EXPECT_TRUE(loop->runMode(NSDefaultRunLoopMode, in(1s)));
}

TEST(Threads, EachThreadHasOneObjectAndOnlyTheFirstIsTheMainThread) {
    EXPECT_TRUE(Thread::isMainThread());
    EXPECT_EQ(Thread::currentThread(), Thread::mainThread());
    EXPECT_EQ(RunLoop::currentRunLoop(), RunLoop::mainRunLoop());
    Ref<Thread> first, second;
    Ref<RunLoop> loop;
    bool main = true;
    std::thread other([&] {
        first = Thread::currentThread();
        second = Thread::currentThread();
        loop = RunLoop::currentRunLoop();
        main = Thread::isMainThread();
    });
    other.join();
    EXPECT_EQ(first, second);
    EXPECT_NE(first, Thread::mainThread());
    EXPECT_NE(loop, RunLoop::mainRunLoop());
    EXPECT_FALSE(main);
}

}  // namespace
