// Timers that fire a block on a run loop after an interval, once or
// repeatedly. A timer does nothing until it is added to a run loop; it fires
// in runs of the mode it was added for, on that loop's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include "platform/foundation/Object.hpp"

namespace ns {

class Timer final : public Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using Clock = std::chrono::steady_clock;
    using Block = std::function<void(const Ref<Timer>&)>;

    Timer(Passkey, double seconds, bool repeats, Block block);

    // Fires seconds from now; a repeating timer then every seconds (at
    // least a tenth of a millisecond).
    static Ref<Timer> timerWithTimeInterval(double seconds, bool repeats, Block block);
    // The same, added to the calling thread's run loop in the default mode.
    static Ref<Timer> scheduledTimerWithTimeInterval(double seconds, bool repeats, Block block);

    // Runs the block now. A timer that does not repeat is then invalid; one
    // that repeats moves its fire date on by whole intervals past now.
    void fire();
    // The timer never fires again; its run loop lets it go.
    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }
    Clock::time_point fireDate() const { return fireDate_; }
    double timeInterval() const { return interval_; }

    std::string_view className() const override;

private:
    Clock::time_point fireDate_;
    double interval_;
    bool repeats_;
    Block block_;
    std::atomic<bool> valid_{true};
};

}  // namespace ns
