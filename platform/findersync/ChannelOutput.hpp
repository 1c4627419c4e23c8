// The extension's side of writing to its host: lines from any thread,
// written whole and in the order they were sent. Nobody waits for a writing
// thread: a sender finding no write under way writes itself, taking along
// whatever others queue meanwhile, and the others return at once.
//
// A sender that knows more lines follow soon (more requests are waiting)
// may leave its line for a later write, so that a stream of quick answers
// goes out in a few large writes instead of one each; the owner writes such
// lines within kMaximumDelay (flushDelayed), however long the lines after
// them take.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace fi {

class ChannelOutput {
public:
    using Clock = std::chrono::steady_clock;

    // Lines queued beyond this make their senders wait, so a host that
    // stops reading cannot make the extension hold without limit.
    static constexpr std::size_t kMaximumPendingBytes = std::size_t{4} << 20;
    // Lines left for later are written together once this many wait.
    static constexpr std::size_t kDelayedBytes = std::size_t{64} << 10;
    static constexpr auto kMaximumDelay = std::chrono::milliseconds(1);

    // Writes to fd, which stays the caller's.
    explicit ChannelOutput(int fd) : fd_(fd) {}
    ChannelOutput(const ChannelOutput&) = delete;
    ChannelOutput& operator=(const ChannelOutput&) = delete;

    // Writes line (with its "\n") after those sent before; with moreSoon,
    // perhaps later. Once a write has failed (the host is gone), lines are
    // dropped.
    void send(std::string_view line, bool moreSoon = false);
    // Whether lines wait to be written.
    bool hasDelayed();
    // Writes the lines left for later when the first of them has waited
    // kMaximumDelay.
    void flushDelayed();
    // Waits until everything sent has been written.
    void flush();

private:
    // Writes until nothing is pending, unless another sender is writing.
    // Called with lock held; returns with it held.
    void writePending(std::unique_lock<std::mutex>& lock);

    int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string pending_;
    Clock::time_point delayedSince_{};
    bool writing_ = false;
    bool broken_ = false;
};

}  // namespace fi
