// Dispatch block objects: a block with a record of whether it has run, shared
// by every copy, that other threads can wait on.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Dispatch.hpp"

namespace ns {

namespace {

class WaitableBlock {
public:
    explicit WaitableBlock(dispatch_block_t block) : state_(std::make_shared<State>(std::move(block))) {}

    void operator()() const {
        state_->block();
        const std::lock_guard lock(state_->mutex);
        state_->finished = true;
        state_->done.notify_all();
    }

    // True when the block finished before deadline (nanoseconds on the
    // steady clock, DISPATCH_TIME_FOREVER for no limit).
    bool waitUntil(dispatch_time_t deadline) const {
        std::unique_lock lock(state_->mutex);
        const auto finished = [this] { return state_->finished; };
        if (deadline == DISPATCH_TIME_FOREVER) {
            state_->done.wait(lock, finished);
            return true;
        }
        const std::chrono::steady_clock::time_point limit{std::chrono::nanoseconds(deadline)};
        return state_->done.wait_until(lock, limit, finished);
    }

private:
    struct State {
        explicit State(dispatch_block_t wrapped) : block(std::move(wrapped)) {}
        dispatch_block_t block;
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };

    std::shared_ptr<State> state_;
};

}  // namespace

// The flags only name quality-of-service classes, which do not exist here.
dispatch_block_t dispatch_block_create(unsigned long, dispatch_block_t block) {
    return WaitableBlock(std::move(block));
}

long dispatch_block_wait(const dispatch_block_t& block, dispatch_time_t timeout) {
    const auto* waitable = block.target<WaitableBlock>();
    NS_ASSERT_TEXT(waitable, "block was made by dispatch_block_create", "dispatch_block_wait",
                   "platform/foundation/Dispatch");
    return waitable->waitUntil(timeout) ? 0 : 1;
}

}  // namespace ns
