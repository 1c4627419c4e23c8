// Moving blocks of work onto the main queue or the shared background queue:
// at once, after a delay, synchronously, or with a time limit.
//
// Delays and limits are seconds in single precision, turned into
// nanoseconds by multiplying by 10^9 in single precision and cutting toward
// zero; the deadline counts from the moment it is computed. Everything here
// may be called from any thread.
#pragma once

#include <cstdint>

#include "platform/foundation/Dispatch.hpp"

namespace basalt {

using Block = ns::dispatch_block_t;

// On the main thread, runs block at once; on any other, runs it on the main
// queue and waits until it has finished.
void dispatch_sync_main(Block block);
// Returns at once, also on the main thread, where the block then runs after
// the current work returns to the run loop.
void dispatch_async_main(Block block);
void dispatch_after_main(Block block, float seconds);
void dispatch_after_back(Block block, float seconds);
void dispatch_async_back(Block block);
// Runs block on the background queue and waits until it has finished.
void dispatch_sync_back(Block block);
// Runs block on the background queue and waits at most seconds: false when
// it finished in time, true when the wait ran out first. A block that runs
// out is not cancelled; it runs to its end on the background queue.
bool dispatch_sync_back_timeout(Block block, float seconds);

namespace detail {
// seconds as nanoseconds, computed in single precision and cut toward zero;
// values beyond the 64-bit range give its nearest end, NaN gives 0.
std::int64_t dispatchNanoseconds(float seconds);
}  // namespace detail

}  // namespace basalt
