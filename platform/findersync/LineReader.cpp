// Splitting a descriptor's bytes into bounded lines.
#include "platform/findersync/LineReader.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace fi {

namespace {

constexpr std::size_t kReadBytes = 64 * 1024;

}  // namespace

LineReader::Fill LineReader::fill() {
    // Lines already answered make room before reading more.
    if (start_ > 0) {
        std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
        end_ -= start_;
        start_ = 0;
    }
    if (buffer_.size() < end_ + kReadBytes) buffer_.resize(end_ + kReadBytes);
    for (;;) {
        const ssize_t count = ::read(fd_, buffer_.data() + end_, kReadBytes);
        if (count >= 0) {
            end_ += static_cast<std::size_t>(count);
            return count == 0 ? Fill::EndOfFile : Fill::Read;
        }
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Fill::WouldBlock : Fill::Failed;
    }
}

std::optional<LineReader::Line> LineReader::nextLine() {
    for (;;) {
        const std::string_view text = unread();
        const std::size_t end = text.find('\n', searched_);
        if (end == std::string_view::npos) {
            if (skippingLong_) {
                // Nothing of a line over the bound is kept.
                start_ = end_;
                searched_ = 0;
            } else if (text.size() > kMaximumLineBytes) {
                skippingLong_ = true;
                start_ = end_;
                searched_ = 0;
                return Line{text.substr(0, kMaximumLineBytes), true};
            } else {
                searched_ = text.size();
            }
            return std::nullopt;
        }
        start_ += end + 1;
        searched_ = 0;
        if (skippingLong_) {
            skippingLong_ = false;
            continue;
        }
        if (end > kMaximumLineBytes) return Line{text.substr(0, kMaximumLineBytes), true};
        return Line{text.substr(0, end), false};
    }
}

}  // namespace fi
