// A pool that grows while every thread is held up.
#include "platform/findersync/RequestThreads.hpp"

namespace fi {

RequestThreads::~RequestThreads() {
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
        // Work still waiting gets a thread, so that it is done.
        if (!waiting_.empty() && threads_.empty()) addThread();
    }
    available_.notify_all();
    for (auto& thread : threads_) thread.join();
}

void RequestThreads::submit(std::vector<Work> batch) {
    const std::lock_guard lock(mutex_);
    const auto now = Clock::now();
    for (auto& work : batch) waiting_.push_back(Waiting{std::move(work), now});
    if (!waiting_.empty() && !isMakingProgress(Clock::now())) addThread();
}

bool RequestThreads::hasWaiting() {
    const std::lock_guard lock(mutex_);
    return !waiting_.empty();
}

void RequestThreads::startThreadIfStalled() {
    const std::lock_guard lock(mutex_);
    if (waiting_.empty() || wakeups_ > 0 || starting_ > 0) return;
    const auto now = Clock::now();
    if (!isMakingProgress(now) || now - waiting_.front().since >= kStallInterval) addThread();
}

std::size_t RequestThreads::discardWaiting() {
    const std::lock_guard lock(mutex_);
    const std::size_t count = waiting_.size();
    waiting_.clear();
    return count;
}

bool RequestThreads::isMakingProgress(Clock::time_point now) const {
    if (wakeups_ > 0 || starting_ > 0) return true;
    for (const auto& thread : busy_)
        if (thread.busy && now - thread.since < kStallInterval) return true;
    return false;
}

void RequestThreads::addThread() {
    if (idle_ > wakeups_) {
        ++wakeups_;
        available_.notify_one();
    } else if (threads_.size() < kMaximumThreads) {
        ++starting_;
        busy_.emplace_back();
        threads_.emplace_back([this, index = threads_.size()] { serve(index); });
    }
}

void RequestThreads::serve(std::size_t index) {
    std::unique_lock lock(mutex_);
    // Begun: the lock is held until the thread is at work or idle, so the
    // others never see it neither.
    --starting_;
    for (;;) {
        if (waiting_.empty()) {
            busy_[index].busy = false;
            if (ending_) return;
            ++idle_;
            available_.wait(lock, [&] { return wakeups_ > 0 || ending_; });
            --idle_;
            if (wakeups_ > 0) --wakeups_;
            continue;
        }
        auto work = std::move(waiting_.front().work);
        waiting_.pop_front();
        busy_[index] = Busy{true, Clock::now()};
        lock.unlock();
        work();
        lock.lock();
    }
}

}  // namespace fi
