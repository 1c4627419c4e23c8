// Run loops over poll(2): an eventfd wakes a waiting loop when a block is
// performed from another thread, and the file-descriptor sources of the
// running mode are polled beside it.
#include "platform/foundation/RunLoop.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/foundation/Thread.hpp"
#include "platform/foundation/Timer.hpp"

namespace ns {

namespace {

bool isCommonMode(std::u16string_view mode) {
    return mode == NSDefaultRunLoopMode || mode == NSModalPanelRunLoopMode || mode == NSEventTrackingRunLoopMode;
}

// Whether work registered for registered runs in a run of running.
bool runsIn(std::u16string_view registered, std::u16string_view running) {
    return registered == running || (registered == NSRunLoopCommonModes && isCommonMode(running));
}

int pollTimeout(RunLoop::Clock::time_point limit) {
    const auto now = RunLoop::Clock::now();
    if (limit <= now) return 0;
    if (limit == RunLoop::Clock::time_point::max()) return -1;
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(limit - now).count();
    return static_cast<int>(std::min<long long>(milliseconds, INT_MAX));
}

}  // namespace

RunLoop::RunLoop(Passkey) : wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

RunLoop::~RunLoop() {
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

Ref<RunLoop> RunLoop::mainRunLoop() {
    // Never destroyed: other threads may still hand it blocks while the
    // process exits.
    static const auto* const main = new Ref<RunLoop>(std::make_shared<RunLoop>(Passkey()));
    return *main;
}

Ref<RunLoop> RunLoop::currentRunLoop() {
    if (Thread::isMainThread()) return mainRunLoop();
    thread_local const auto current = std::make_shared<RunLoop>(Passkey());
    return current;
}

void RunLoop::performBlock(Block block, std::u16string_view mode) {
    {
        const std::lock_guard lock(mutex_);
        blocks_.push_back({std::u16string(mode), std::move(block)});
    }
    wakeUp();
}

void RunLoop::addTimer(const Ref<Timer>& timer, std::u16string_view mode) {
    const std::lock_guard lock(mutex_);
    timers_.push_back({std::u16string(mode), timer});
}

RunLoop::SourceToken RunLoop::addFileDescriptorSource(int fd, std::function<void()> ready, std::u16string_view mode) {
    const std::lock_guard lock(mutex_);
    const auto token = nextToken_++;
    sources_.emplace(token, Source{std::u16string(mode), fd, std::move(ready)});
    return token;
}

void RunLoop::removeFileDescriptorSource(SourceToken token) {
    const std::lock_guard lock(mutex_);
    sources_.erase(token);
}

bool RunLoop::takeBlock(std::u16string_view mode, Block& block) {
    const std::lock_guard lock(mutex_);
    const auto found = std::find_if(blocks_.begin(), blocks_.end(),
                                    [mode](const PendingBlock& pending) { return runsIn(pending.mode, mode); });
    if (found == blocks_.end()) return false;
    block = std::move(found->block);
    blocks_.erase(found);
    return true;
}

std::size_t RunLoop::countBlocksFor(std::u16string_view mode) {
    const std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        blocks_.begin(), blocks_.end(), [mode](const PendingBlock& pending) { return runsIn(pending.mode, mode); }));
}

bool RunLoop::fireTimers(std::u16string_view mode) {
    std::vector<Ref<Timer>> due;
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(timers_, [](const ScheduledTimer& scheduled) { return !scheduled.timer->isValid(); });
        const auto now = Clock::now();
        for (const auto& scheduled : timers_)
            if (runsIn(scheduled.mode, mode) && scheduled.timer->fireDate() <= now) due.push_back(scheduled.timer);
    }
    for (const auto& timer : due) timer->fire();
    return !due.empty();
}

RunLoop::Clock::time_point RunLoop::nextTimerDate(std::u16string_view mode) const {
    auto next = Clock::time_point::max();
    for (const auto& scheduled : timers_)
        if (runsIn(scheduled.mode, mode) && scheduled.timer->isValid())
            next = std::min(next, scheduled.timer->fireDate());
    return next;
}

bool RunLoop::waitForInput(std::u16string_view mode, Clock::time_point limit) {
    std::vector<pollfd> watched{{wakeFd_, POLLIN, 0}};
    std::vector<SourceToken> tokens{0};
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [token, source] : sources_) {
            if (!runsIn(source.mode, mode)) continue;
            watched.push_back({source.fd, POLLIN, 0});
            tokens.push_back(token);
        }
        limit = std::min(limit, nextTimerDate(mode));
    }
    if (::poll(watched.data(), watched.size(), pollTimeout(limit)) <= 0) return false;
    if (watched[0].revents != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto drained = ::read(wakeFd_, &count, sizeof count);
    }
    bool handled = false;
    for (std::size_t i = 1; i < watched.size(); ++i) {
        if (watched[i].revents == 0) continue;
        std::function<void()> ready;
        {
            const std::lock_guard lock(mutex_);
            const auto source = sources_.find(tokens[i]);
            if (source == sources_.end()) continue;  // removed by an earlier source's call
            ready = source->second.ready;
        }
        ready();
        handled = true;
    }
    return handled;
}

bool RunLoop::runMode(std::u16string_view mode, Clock::time_point limit) {
    for (;;) {
        if (stopRequested_.exchange(false)) return false;
        // The blocks that were there when this pass began, one at a time, so
        // that a block that runs a nested loop (a modal alert) leaves the
        // blocks after it to that loop, in order.
        bool worked = false;
        Block block;
        for (auto budget = countBlocksFor(mode); budget > 0 && takeBlock(mode, block); --budget) {
            block();
            block = nullptr;
            worked = true;
        }
        worked = fireTimers(mode) || worked;
        if (worked) return true;
        if (Clock::now() >= limit) return false;
        if (waitForInput(mode, limit)) return true;
    }
}

bool RunLoop::runUntil(const std::function<bool()>& done, Clock::duration limit) {
    // done may turn true on another thread without waking the loop, so it
    // is asked again at least every kRunUntilCheckInterval.
    constexpr auto kRunUntilCheckInterval = std::chrono::milliseconds(5);
    const auto deadline = Clock::now() + limit;
    while (!done() && Clock::now() < deadline)
        runMode(NSDefaultRunLoopMode, std::min(deadline, Clock::now() + kRunUntilCheckInterval));
    return done();
}

void RunLoop::run() {
    // Without a limit, a run ends without work only when it is stopped.
    while (runMode(NSDefaultRunLoopMode, Clock::time_point::max())) {}
}

void RunLoop::stop() {
    stopRequested_ = true;
    wakeUp();
}

void RunLoop::wakeUp() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
}

std::string_view RunLoop::className() const { return "NSRunLoop"; }

}  // namespace ns
