// The queue helpers against a minimal queue of one mutex and one condition
// variable doing the same work: a round trip from the main thread through
// the background queue and back to the main queue, and a million blocks
// through dispatch_async_back onto as many workers as the pool runs.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "Basalt/Basalt/Queues.hpp"
#include "platform/foundation/RunLoop.hpp"

namespace {

constexpr int kManyBlocks = 1'000'000;

// The yardstick: blocks in a deque under one mutex, served by worker
// threads that wait on one condition variable, or by a thread that drains
// the queue itself.
class MinimalQueue {
public:
    explicit MinimalQueue(unsigned workers = 0) {
        for (unsigned i = 0; i < workers; ++i) workers_.emplace_back([this] { serve(); });
    }
    ~MinimalQueue() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        ready_.notify_all();
        for (auto& worker : workers_) worker.join();
    }
    MinimalQueue(const MinimalQueue&) = delete;
    MinimalQueue& operator=(const MinimalQueue&) = delete;

    void submit(std::function<void()> block) {
        {
            const std::lock_guard lock(mutex_);
            blocks_.push_back(std::move(block));
        }
        ready_.notify_one();
    }
    // Runs the next block on the calling thread, waiting for one.
    void runOne() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !blocks_.empty(); });
        auto block = std::move(blocks_.front());
        blocks_.pop_front();
        lock.unlock();
        block();
    }

private:
    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ready_.wait(lock, [this] { return stopping_ || !blocks_.empty(); });
            if (blocks_.empty()) return;
            auto block = std::move(blocks_.front());
            blocks_.pop_front();
            lock.unlock();
            block();
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> blocks_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

unsigned poolWorkers() { return std::max(4U, std::thread::hardware_concurrency()); }

void roundTripThroughTheQueues(benchmark::State& state) {
    const auto mainLoop = ns::RunLoop::mainRunLoop();
    for (auto _ : state) {
        bool back = false;
        basalt::dispatch_async_back([&back] { basalt::dispatch_async_main([&back] { back = true; }); });
        while (!back) mainLoop->runMode(ns::NSDefaultRunLoopMode, ns::RunLoop::Clock::time_point::max());
    }
}
BENCHMARK(roundTripThroughTheQueues)->UseRealTime();

void roundTripThroughMinimalQueues(benchmark::State& state) {
    MinimalQueue background(1);
    MinimalQueue main;
    for (auto _ : state) {
        bool back = false;
        background.submit([&] { main.submit([&back] { back = true; }); });
        while (!back) main.runOne();
    }
}
BENCHMARK(roundTripThroughMinimalQueues)->UseRealTime();

// Waits until count blocks have run.
class Countdown {
public:
    explicit Countdown(int count) : left_(count) {}
    void done() {
        if (left_.fetch_sub(1) == 1) {
            const std::lock_guard lock(mutex_);
            finished_.notify_one();
        }
    }
    void wait() {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [this] { return left_.load() == 0; });
    }

private:
    std::atomic<int> left_;
    std::mutex mutex_;
    std::condition_variable finished_;
};

void millionBlocksThroughTheBackgroundQueue(benchmark::State& state) {
    for (auto _ : state) {
        Countdown countdown(kManyBlocks);
        for (int i = 0; i < kManyBlocks; ++i) basalt::dispatch_async_back([&countdown] { countdown.done(); });
        countdown.wait();
    }
    state.SetItemsProcessed(state.iterations() * kManyBlocks);
}
BENCHMARK(millionBlocksThroughTheBackgroundQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

void millionBlocksThroughAMinimalQueue(benchmark::State& state) {
    MinimalQueue queue(poolWorkers());
    for (auto _ : state) {
        Countdown countdown(kManyBlocks);
        for (int i = 0; i < kManyBlocks; ++i) queue.submit([&countdown] { countdown.done(); });
        countdown.wait();
    }
    state.SetItemsProcessed(state.iterations() * kManyBlocks);
}
BENCHMARK(millionBlocksThroughAMinimalQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
