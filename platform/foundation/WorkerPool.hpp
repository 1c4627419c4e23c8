// The pool of worker threads behind the global queues: blocks run in
// submission order of their start, several at once.
//
// The pool makes up to as many threads as the machine has processors (at
// least four) as blocks come. When every thread is busy and the oldest waiting block has
// waited longer than kStallInterval, as happens when blocks wait for one
// another, a watcher adds a thread, up to kMaximumThreads; threads beyond the
// first ones end after kIdleLifetime without work.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace ns {

class WorkerPool {
public:
    using Clock = std::chrono::steady_clock;
    using Block = std::function<void()>;

    static constexpr auto kStallInterval = std::chrono::milliseconds(50);
    static constexpr auto kIdleLifetime = std::chrono::seconds(10);
    static constexpr std::size_t kMaximumThreads = 64;
    // How often a worker without a block looks again, yielding in between,
    // before it goes to sleep.
    static constexpr int kSpinRounds = 64;

    // Threads are made on demand; the pool itself is never destroyed while
    // they run.
    WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void submit(Block block);
    std::size_t threadCount();

private:
    struct Waiting {
        Block block;
        Clock::time_point since;
    };

    void work(bool permanent);
    bool blockArrivesSoon();
    void watch();
    void startThread(bool permanent);

    std::mutex mutex_;
    std::condition_variable workAvailable_;
    std::condition_variable stalled_;
    std::deque<Waiting> waiting_;
    // waiting_.size(), readable without the lock.
    std::atomic<std::size_t> waitingCount_{0};
    std::size_t threads_ = 0;
    std::size_t idle_ = 0;
    // Idle workers woken that have not yet woken up.
    std::size_t wakeups_ = 0;
    std::size_t permanentThreads_;
    bool watching_ = false;
    // Whether the watcher waits for blocks to come (it looks at a waiting
    // queue on its own every kStallInterval).
    bool watcherAsleep_ = false;
};

}  // namespace ns
