// One writing thread over a queue of lines.
#include "platform/findersync/ChannelOutput.hpp"

#include <unistd.h>

#include <cerrno>

namespace fi {

namespace {

// Writes all of bytes; false when the descriptor refuses them.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

}  // namespace

ChannelOutput::ChannelOutput(int fd) : fd_(fd), writer_([this] { writeLoop(); }) {}

ChannelOutput::~ChannelOutput() { finish(); }

void ChannelOutput::send(std::string_view line) {
    std::unique_lock lock(mutex_);
    pendingChanged_.wait(lock, [&] { return broken_ || pending_.size() < kMaximumPendingBytes; });
    if (broken_ || finishing_) return;
    const bool wasEmpty = pending_.empty();
    pending_.append(line);
    if (wasEmpty) pendingChanged_.notify_all();
}

void ChannelOutput::finish() {
    {
        const std::lock_guard lock(mutex_);
        finishing_ = true;
    }
    pendingChanged_.notify_all();
    if (writer_.joinable()) writer_.join();
}

void ChannelOutput::writeLoop() {
    std::string writing;
    std::unique_lock lock(mutex_);
    for (;;) {
        pendingChanged_.wait(lock, [&] { return !pending_.empty() || finishing_; });
        if (pending_.empty()) return;
        writing.clear();
        writing.swap(pending_);
        // Senders waiting for room may go on while this batch is written.
        pendingChanged_.notify_all();
        lock.unlock();
        const bool written = writeAll(fd_, writing);
        lock.lock();
        if (!written) {
            broken_ = true;
            pending_.clear();
            pendingChanged_.notify_all();
            return;
        }
    }
}

}  // namespace fi
