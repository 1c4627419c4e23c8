// The main queue over the main run loop, and the global queues over the
// worker pool.
#include <condition_variable>
#include <mutex>

#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Dispatch.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Thread.hpp"
#include "platform/foundation/WorkerPool.hpp"

namespace ns {

namespace {

// Runs block through submit and waits until it has finished.
template <class Submit>
void runAndWait(const dispatch_block_t& block, Submit submit) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    submit([&] {
        block();
        const std::lock_guard lock(mutex);
        done = true;
        finished.notify_one();
    });
    std::unique_lock lock(mutex);
    finished.wait(lock, [&done] { return done; });
}

class MainQueue final : public DispatchQueue {
public:
    void async(dispatch_block_t block) override {
        RunLoop::mainRunLoop()->performBlock(std::move(block), NSRunLoopCommonModes);
    }
    void sync(dispatch_block_t block) override {
        NS_ASSERT_TEXT(!Thread::isMainThread(), "dispatch_sync called on queue already owned by current thread",
                       "dispatch_sync", "platform/foundation/Dispatch");
        runAndWait(block, [this](dispatch_block_t wrapped) { async(std::move(wrapped)); });
    }
};

class GlobalQueue final : public DispatchQueue {
public:
    void async(dispatch_block_t block) override { pool_.submit(std::move(block)); }
    void sync(dispatch_block_t block) override {
        runAndWait(block, [this](dispatch_block_t wrapped) { async(std::move(wrapped)); });
    }

private:
    WorkerPool pool_;
};

}  // namespace

// The queues are never destroyed: workers and other threads may still use
// them while the process exits.
dispatch_queue_t dispatch_get_main_queue() {
    static auto* const main = new MainQueue();
    return main;
}

dispatch_queue_t dispatch_get_global_queue(long, unsigned long) {
    static auto* const global = new GlobalQueue();
    return global;
}

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block) { queue->async(std::move(block)); }

void dispatch_sync(dispatch_queue_t queue, dispatch_block_t block) { queue->sync(std::move(block)); }

}  // namespace ns
