// Writing by whichever sender comes first.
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

void ChannelOutput::send(std::string_view line, bool moreSoon) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return broken_ || pending_.size() < kMaximumPendingBytes; });
    if (broken_) return;
    if (pending_.empty()) delayedSince_ = Clock::now();
    pending_.append(line);
    if (moreSoon && pending_.size() < kDelayedBytes) return;
    writePending(lock);
}

bool ChannelOutput::hasDelayed() {
    const std::lock_guard lock(mutex_);
    return !pending_.empty() && !writing_;
}

void ChannelOutput::flushDelayed() {
    std::unique_lock lock(mutex_);
    if (!pending_.empty() && Clock::now() - delayedSince_ >= kMaximumDelay) writePending(lock);
}

void ChannelOutput::flush() {
    std::unique_lock lock(mutex_);
    writePending(lock);
    changed_.wait(lock, [&] { return broken_ || (!writing_ && pending_.empty()); });
}

void ChannelOutput::writePending(std::unique_lock<std::mutex>& lock) {
    if (writing_) return;
    writing_ = true;
    std::string batch;
    while (!pending_.empty() && !broken_) {
        batch.clear();
        batch.swap(pending_);
        // Senders waiting for room may queue while this batch is written.
        changed_.notify_all();
        lock.unlock();
        const bool written = writeAll(fd_, batch);
        lock.lock();
        if (!written) {
            broken_ = true;
            pending_.clear();
        }
    }
    writing_ = false;
    changed_.notify_all();
}

}  // namespace fi
