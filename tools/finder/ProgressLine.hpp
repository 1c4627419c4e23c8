// The progress line on standard error while finder waits for badges: one
// line, written over again at most a few times a second, and taken away
// before anything else is written to the terminal.
#pragma once

#include <chrono>
#include <cstddef>

namespace pelloray::finder {

class ProgressLine {
public:
    // Shows nothing unless shown.
    explicit ProgressLine(bool shown) : shown_(shown) {}

    void update(std::size_t itemsShown, std::size_t waiting);
    void clear();

private:
    bool shown_;
    bool visible_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace pelloray::finder
