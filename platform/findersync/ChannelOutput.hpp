// The extension's side of writing to its host: lines from any thread,
// written in order by one thread of its own, so that a slow reader never
// holds up the thread that produced a line, and lines that pile up while
// the host is busy go out in one write.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace fi {

class ChannelOutput {
public:
    // Lines waiting beyond this make their senders wait, so a host that
    // stops reading cannot make the extension hold without limit.
    static constexpr std::size_t kMaximumPendingBytes = std::size_t{4} << 20;

    // Writes to fd, which stays the caller's.
    explicit ChannelOutput(int fd);
    // Finishes first.
    ~ChannelOutput();
    ChannelOutput(const ChannelOutput&) = delete;
    ChannelOutput& operator=(const ChannelOutput&) = delete;

    // Queues line (with its "\n") to be written after those queued before.
    // Once a write has failed (the host is gone), lines are dropped.
    void send(std::string_view line);
    // Writes everything queued, then ends the writing thread.
    void finish();

private:
    void writeLoop();

    int fd_;
    std::mutex mutex_;
    std::condition_variable pendingChanged_;
    std::string pending_;
    bool finishing_ = false;
    bool broken_ = false;
    std::thread writer_;
};

}  // namespace fi
