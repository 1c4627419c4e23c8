// Run loops: each thread's loop of waiting for work and doing it. Work comes
// as blocks performed on the loop (in the order they were added), timers, and
// file descriptors that became readable; each is registered for one mode,
// and a run in a mode does only the work of that mode. The common modes
// (default, modal panel, event tracking) share the work registered for
// NSRunLoopCommonModes.
//
// The main thread's loop is served by the application's event loop
// (Application::run), by modal runs such as an alert's, and by tests that
// spin it for a bounded time. The main queue hands its blocks to it.
//
// Blocks may be performed from any thread; timers and sources belong to the
// loop they are added to and are added from its own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Object.hpp"

namespace ns {

class Timer;

inline constexpr std::u16string_view NSDefaultRunLoopMode = u"kCFRunLoopDefaultMode";
inline constexpr std::u16string_view NSModalPanelRunLoopMode = u"NSModalPanelRunLoopMode";
inline constexpr std::u16string_view NSEventTrackingRunLoopMode = u"NSEventTrackingRunLoopMode";
inline constexpr std::u16string_view NSRunLoopCommonModes = u"kCFRunLoopCommonModes";

class RunLoop final : public Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    using Clock = std::chrono::steady_clock;
    using Block = std::function<void()>;
    using SourceToken = std::uint64_t;

    explicit RunLoop(Passkey);
    ~RunLoop() override;

    // The calling thread's loop, made on first use.
    static Ref<RunLoop> currentRunLoop();
    static Ref<RunLoop> mainRunLoop();

    // Runs block on this loop's thread in a run of mode, after the blocks
    // added before it; callable from any thread.
    void performBlock(Block block, std::u16string_view mode = NSRunLoopCommonModes);
    // Fires timer in runs of mode until it is invalidated (or, when it does
    // not repeat, once).
    void addTimer(const Ref<Timer>& timer, std::u16string_view mode);
    // Calls ready in runs of mode whenever fd can be read without blocking
    // (at its end too, so a source that has read the end must be removed);
    // fd stays the caller's to close, after removing the source.
    SourceToken addFileDescriptorSource(int fd, std::function<void()> ready, std::u16string_view mode);
    void removeFileDescriptorSource(SourceToken token);

    // One run in mode: waits until there is work for mode, limit passes, or
    // the loop is stopped or woken; then does the work that is ready: the
    // blocks added before the run, the timers that are due, the sources that
    // are readable. Answers whether any work was done.
    bool runMode(std::u16string_view mode, Clock::time_point limit);
    // Runs in the default mode until done answers true or limit passes;
    // answers done(). done is asked after each run and at least every few
    // milliseconds, so it may be made true by another thread.
    bool runUntil(const std::function<bool()>& done, Clock::duration limit);
    // Runs in the default mode until stop is called.
    void run();
    // Makes the innermost current run (and run()) return; a loop that is not
    // running returns from its next run at once. Callable from any thread.
    void stop();
    // Ends the current wait without stopping; callable from any thread.
    void wakeUp();

    std::string_view className() const override;

private:
    struct PendingBlock {
        std::u16string mode;
        Block block;
    };
    struct ScheduledTimer {
        std::u16string mode;
        Ref<Timer> timer;
    };
    struct Source {
        std::u16string mode;
        int fd;
        std::function<void()> ready;
    };

    // Takes the first pending block that runs in mode, if any.
    bool takeBlock(std::u16string_view mode, Block& block);
    std::size_t countBlocksFor(std::u16string_view mode);
    // Fires the due timers of mode; answers whether any fired.
    bool fireTimers(std::u16string_view mode);
    Clock::time_point nextTimerDate(std::u16string_view mode) const;
    // Waits on the wake-up descriptor and the sources of mode until limit;
    // calls the sources that became readable; answers whether any did.
    bool waitForInput(std::u16string_view mode, Clock::time_point limit);

    std::mutex mutex_;
    std::deque<PendingBlock> blocks_;
    std::vector<ScheduledTimer> timers_;
    std::map<SourceToken, Source> sources_;
    SourceToken nextToken_ = 1;
    std::atomic<bool> stopRequested_{false};
    int wakeFd_;
};

}  // namespace ns
