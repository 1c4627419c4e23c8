// The worker pool: one queue of waiting blocks under one lock, and a watcher
// thread that adds workers while the queue is stalled.
#include "platform/foundation/WorkerPool.hpp"

#include <algorithm>
#include <thread>

namespace ns {

WorkerPool::WorkerPool() : permanentThreads_(std::max(4U, std::thread::hardware_concurrency())) {}

void WorkerPool::submit(Block block) {
    bool wakeWatcher = false;
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back({std::move(block), Clock::now()});
        if (!watching_) {
            watching_ = true;
            std::thread([this] { watch(); }).detach();
        }
        if (waiting_.size() > idle_ && threads_ < permanentThreads_) startThread(true);
        wakeWatcher = watcherAsleep_;
    }
    workAvailable_.notify_one();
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

void WorkerPool::work(bool permanent) {
    std::unique_lock lock(mutex_);
    for (;;) {
        while (waiting_.empty()) {
            ++idle_;
            bool timedOut = false;
            if (permanent)
                workAvailable_.wait(lock);
            else
                timedOut = workAvailable_.wait_for(lock, kIdleLifetime) == std::cv_status::timeout;
            --idle_;
            if (timedOut && waiting_.empty()) {
                --threads_;
                return;
            }
        }
        Block block = std::move(waiting_.front().block);
        waiting_.pop_front();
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
