// The queue helpers over the platform's dispatch queues.
#include "Basalt/Basalt/Queues.hpp"

#include <cmath>
#include <limits>

#include "platform/foundation/Thread.hpp"

namespace basalt {

namespace {

ns::dispatch_queue_t mainQueue() { return ns::dispatch_get_main_queue(); }

ns::dispatch_queue_t backgroundQueue() { return ns::dispatch_get_global_queue(ns::DISPATCH_QUEUE_PRIORITY_DEFAULT, 0); }

ns::dispatch_time_t fromNow(float seconds) {
    return ns::dispatch_time(ns::DISPATCH_TIME_NOW, detail::dispatchNanoseconds(seconds));
}

}  // namespace

std::int64_t detail::dispatchNanoseconds(float seconds) {
    const float nanoseconds = seconds * 1e9F;
    if (std::isnan(nanoseconds)) return 0;
    // 2^63 is exactly a float; every float below it converts.
    constexpr float kBeyondRange = 9223372036854775808.0F;
    if (nanoseconds >= kBeyondRange) return std::numeric_limits<std::int64_t>::max();
    if (nanoseconds < -kBeyondRange) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(nanoseconds);
}

void dispatch_sync_main(Block block) {
    if (ns::Thread::currentThread() == ns::Thread::mainThread())
        block();
    else
        ns::dispatch_sync(mainQueue(), std::move(block));
}

void dispatch_async_main(Block block) { ns::dispatch_async(mainQueue(), std::move(block)); }

void dispatch_after_main(Block block, float seconds) {
    ns::dispatch_after(fromNow(seconds), mainQueue(), std::move(block));
}

void dispatch_after_back(Block block, float seconds) {
    ns::dispatch_after(fromNow(seconds), backgroundQueue(), std::move(block));
}

void dispatch_async_back(Block block) { ns::dispatch_async(backgroundQueue(), std::move(block)); }

void dispatch_sync_back(Block block) { ns::dispatch_sync(backgroundQueue(), std::move(block)); }

bool dispatch_sync_back_timeout(Block block, float seconds) {
    const auto wrapped = ns::dispatch_block_create(ns::DISPATCH_BLOCK_INHERIT_QOS_CLASS, std::move(block));
    ns::dispatch_async(backgroundQueue(), wrapped);
    // The deadline counts from after the submission.
    return ns::dispatch_block_wait(wrapped, fromNow(seconds)) != 0;
}

}  // namespace basalt
