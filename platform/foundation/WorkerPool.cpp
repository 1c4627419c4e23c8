// The worker pool: one queue of waiting blocks under one lock, and a watcher
// thread that adds workers while the queue is stalled.
#include "platform/foundation/WorkerPool.hpp"

#include <algorithm>
#include <thread>

namespace ns {

WorkerPool::WorkerPool() : permanentThreads_(std::max(4U, std::thread::hardware_concurrency())) {}

void WorkerPool::submit(Block block) {
    bool wakeWorker = false;
    bool wakeWatcher = false;
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back({std::move(block), Clock::now()});
        waitingCount_.store(waiting_.size(), std::memory_order_relaxed);
        if (!watching_) {
            watching_ = true;
            std::thread([this] { watch(); }).detach();
        }
        // Each idle worker is woken once; busy ones take the block when
        // they are done with theirs.
        if (idle_ > wakeups_) {
            ++wakeups_;
            wakeWorker = true;
        } else if (threads_ < permanentThreads_) {
            startThread(true);
        }
        wakeWatcher = watcherAsleep_;
    }
    if (wakeWorker) workAvailable_.notify_one();
    if (wakeWatcher) stalled_.notify_one();
}

std::size_t WorkerPool::threadCount() {
    const std::lock_guard lock(mutex_);
    return threads_;
}

void WorkerPool::startThread(bool permanent) {
    ++threads_;
    std::thread([this, permanent] { work(permanent); }).detach();
}

bool WorkerPool::blockArrivesSoon() {
    for (int round = 0; round < kSpinRounds; ++round) {
        if (waitingCount_.load(std::memory_order_relaxed) != 0) return true;
        std::this_thread::yield();
    }
    return false;
}

void WorkerPool::work(bool permanent) {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (waiting_.empty()) {
            // Under a steady stream of blocks the next one is usually a moment
            // away: waiting for it briefly saves going to sleep and being
            // woken again.
            lock.unlock();
            const bool arrived = blockArrivesSoon();
            lock.lock();
            if (arrived) continue;
        }
        while (waiting_.empty()) {
            ++idle_;
            bool timedOut = false;
            if (permanent)
                workAvailable_.wait(lock);
            else
                timedOut = workAvailable_.wait_for(lock, kIdleLifetime) == std::cv_status::timeout;
            --idle_;
            if (wakeups_ > 0) --wakeups_;
            if (timedOut && waiting_.empty()) {
                --threads_;
                return;
            }
        }
        Block block = std::move(waiting_.front().block);
        waiting_.pop_front();
        waitingCount_.store(waiting_.size(), std::memory_order_relaxed);
        lock.unlock();
        block();
        block = nullptr;  // what the block holds goes before the lock is taken again
        lock.lock();
    }
}

void WorkerPool::watch() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (waiting_.empty()) {
            watcherAsleep_ = true;
            stalled_.wait(lock);
            watcherAsleep_ = false;
            continue;
        }
        const bool stalled = idle_ == 0 && Clock::now() - waiting_.front().since >= kStallInterval;
        if (stalled && threads_ < kMaximumThreads) startThread(false);
        // An idle or new thread needs a moment to take its block; look again
        // later.
        stalled_.wait_for(lock, kStallInterval);
    }
}

}  // namespace ns
