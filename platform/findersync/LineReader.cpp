// Splitting a descriptor's bytes into bounded lines.
#include "platform/findersync/LineReader.hpp"

#include <unistd.h>

#include <cerrno>

namespace fi {

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

}  // namespace

LineReader::Fill LineReader::fill() {
    // Lines already answered are dropped before reading more.
    if (start_ > 0) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    const std::size_t used = buffer_.size();
    buffer_.resize(used + kReadBytes);
    for (;;) {
        const ssize_t count = ::read(fd_, buffer_.data() + used, kReadBytes);
        if (count >= 0) {
            buffer_.resize(used + static_cast<std::size_t>(count));
            return count == 0 ? Fill::EndOfFile : Fill::Read;
        }
        if (errno == EINTR) continue;
        buffer_.resize(used);
        return errno == EAGAIN || errno == EWOULDBLOCK ? Fill::WouldBlock : Fill::Failed;
    }
}

std::optional<LineReader::Line> LineReader::nextLine() {
    for (;;) {
        const std::string_view unread = std::string_view(buffer_).substr(start_);
        const std::size_t end = unread.find('\n', searched_);
        if (end == std::string_view::npos) {
            if (skippingLong_) {
                // Nothing of a line over the bound is kept.
                start_ = buffer_.size();
                searched_ = 0;
            } else if (unread.size() > kMaximumLineBytes) {
                skippingLong_ = true;
                start_ = buffer_.size();
                searched_ = 0;
                return Line{unread.substr(0, kMaximumLineBytes), true};
            } else {
                searched_ = unread.size();
            }
            return std::nullopt;
        }
        start_ += end + 1;
        searched_ = 0;
        if (skippingLong_) {
            skippingLong_ = false;
            continue;
        }
        if (end > kMaximumLineBytes) return Line{unread.substr(0, kMaximumLineBytes), true};
        return Line{unread.substr(0, end), false};
    }
}

}  // namespace fi
