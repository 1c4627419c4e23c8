// Deadlines on the queues' clock, and the one timer thread that submits each
// block of dispatch_after to its queue when its deadline comes.
#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/foundation/Dispatch.hpp"

namespace ns {

namespace {

using Clock = std::chrono::steady_clock;

dispatch_time_t now() {
    return static_cast<dispatch_time_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

class DelayedBlocks {
public:
    void add(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block) {
        {
            const std::lock_guard lock(mutex_);
            waiting_.emplace(Key{when, sequence_++}, Delayed{queue, std::move(block)});
            if (!started_) {
                started_ = true;
                std::thread([this] { run(); }).detach();
            }
        }
        changed_.notify_one();
    }

private:
    // The deadline, then the order of arrival among blocks of one deadline.
    using Key = std::pair<dispatch_time_t, std::uint64_t>;
    struct Delayed {
        dispatch_queue_t queue;
        dispatch_block_t block;
    };

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (waiting_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const auto first = waiting_.begin();
            const auto when = first->first.first;
            if (const auto current = now(); when > current) {
                changed_.wait_for(lock, std::chrono::nanoseconds(when - current));
                continue;
            }
            auto due = std::move(first->second);
            waiting_.erase(first);
            lock.unlock();
            dispatch_async(due.queue, std::move(due.block));
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<Key, Delayed> waiting_;
    std::uint64_t sequence_ = 0;
    bool started_ = false;
};

DelayedBlocks& delayedBlocks() {
    // Never destroyed: its thread outlives static destruction.
    static auto* const blocks = new DelayedBlocks();
    return *blocks;
}

}  // namespace

dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta) {
    if (when == DISPATCH_TIME_FOREVER) return DISPATCH_TIME_FOREVER;
    const dispatch_time_t base = when == DISPATCH_TIME_NOW ? now() : when;
    if (delta < 0) {
        const auto back = static_cast<dispatch_time_t>(-(delta + 1)) + 1;
        return back >= base ? 1 : base - back;
    }
    const auto ahead = static_cast<dispatch_time_t>(delta);
    return ahead >= DISPATCH_TIME_FOREVER - base ? DISPATCH_TIME_FOREVER - 1 : base + ahead;
}

void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block) {
    if (when == DISPATCH_TIME_FOREVER) return;
    delayedBlocks().add(when, queue, std::move(block));
}

}  // namespace ns
