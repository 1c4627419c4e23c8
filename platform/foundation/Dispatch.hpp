// Queues of blocks, under the platform's names: the main queue, served in
// submission order by the main thread's run loop, and the global queues,
// served concurrently by one shared pool of worker threads (priorities are
// accepted and all share the pool). Blocks can be submitted at once, after a
// deadline, or synchronously, and wrapped so that another thread can wait
// for them with a deadline.
#pragma once

#include <cstdint>
#include <functional>

namespace ns {

using dispatch_block_t = std::function<void()>;
// Nanoseconds on the queues' clock (std::chrono::steady_clock).
using dispatch_time_t = std::uint64_t;

inline constexpr dispatch_time_t DISPATCH_TIME_NOW = 0;
inline constexpr dispatch_time_t DISPATCH_TIME_FOREVER = ~0ULL;

inline constexpr long DISPATCH_QUEUE_PRIORITY_HIGH = 2;
inline constexpr long DISPATCH_QUEUE_PRIORITY_DEFAULT = 0;
inline constexpr long DISPATCH_QUEUE_PRIORITY_LOW = -2;
inline constexpr long DISPATCH_QUEUE_PRIORITY_BACKGROUND = INT16_MIN;

// The flags of dispatch_block_create. Quality-of-service classes do not
// exist here, so the flags that name them change nothing.
enum dispatch_block_flags_t : unsigned long {
    DISPATCH_BLOCK_BARRIER = 0x1,
    DISPATCH_BLOCK_DETACHED = 0x2,
    DISPATCH_BLOCK_ASSIGN_CURRENT = 0x4,
    DISPATCH_BLOCK_NO_QOS_CLASS = 0x8,
    DISPATCH_BLOCK_INHERIT_QOS_CLASS = 0x10,
    DISPATCH_BLOCK_ENFORCE_QOS_CLASS = 0x20,
};

class DispatchQueue {
public:
    virtual ~DispatchQueue() = default;
    virtual void async(dispatch_block_t block) = 0;
    // Runs block and returns once it has finished.
    virtual void sync(dispatch_block_t block) = 0;
};
using dispatch_queue_t = DispatchQueue*;

dispatch_queue_t dispatch_get_main_queue();
dispatch_queue_t dispatch_get_global_queue(long priority, unsigned long flags);

// Returns at once; the block runs later on the queue. The queue holds a
// copy of the block until it has run.
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);
// Returns once the block has run on the queue. On the main queue it must not
// be called from the main thread (an assertion stops the process), since
// the main thread would wait for itself.
void dispatch_sync(dispatch_queue_t queue, dispatch_block_t block);
// Submits block to the queue at when (at once when it has passed).
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);
// when (DISPATCH_TIME_NOW for now) moved by delta nanoseconds; FOREVER
// stays FOREVER.
dispatch_time_t dispatch_time(dispatch_time_t when, std::int64_t delta);

// A block that records when it has run, for dispatch_block_wait. Copies of
// it are the same block object.
dispatch_block_t dispatch_block_create(unsigned long flags, dispatch_block_t block);
// Waits until block (made by dispatch_block_create) has run or timeout
// passes: 0 when it ran, non-zero when the wait ran out. A block of another
// origin stops the process through an assertion.
long dispatch_block_wait(const dispatch_block_t& block, dispatch_time_t timeout);

}  // namespace ns
