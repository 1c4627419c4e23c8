// Timers: a fire date, an interval and a block.
#include "platform/foundation/Timer.hpp"

#include <algorithm>

#include "platform/foundation/RunLoop.hpp"

namespace ns {

namespace {

constexpr double kShortestRepeatInterval = 0.0001;

Timer::Clock::duration toDuration(double seconds) {
    return std::chrono::duration_cast<Timer::Clock::duration>(std::chrono::duration<double>(std::max(seconds, 0.0)));
}

}  // namespace

Timer::Timer(Passkey, double seconds, bool repeats, Block block)
    : fireDate_(Clock::now() + toDuration(seconds)),
      interval_(repeats ? std::max(seconds, kShortestRepeatInterval) : seconds),
      repeats_(repeats),
      block_(std::move(block)) {}

Ref<Timer> Timer::timerWithTimeInterval(double seconds, bool repeats, Block block) {
    return std::make_shared<Timer>(Passkey(), seconds, repeats, std::move(block));
}

Ref<Timer> Timer::scheduledTimerWithTimeInterval(double seconds, bool repeats, Block block) {
    auto timer = timerWithTimeInterval(seconds, repeats, std::move(block));
    RunLoop::currentRunLoop()->addTimer(timer, NSDefaultRunLoopMode);
    return timer;
}

void Timer::fire() {
    if (!valid_) return;
    if (repeats_) {
        const auto step = toDuration(interval_);
        const auto now = Clock::now();
        if (fireDate_ <= now) fireDate_ += step * ((now - fireDate_) / step + 1);
    } else {
        valid_ = false;
    }
    if (block_) block_(std::static_pointer_cast<Timer>(self()));
}

std::string_view Timer::className() const { return "NSTimer"; }

}  // namespace ns
