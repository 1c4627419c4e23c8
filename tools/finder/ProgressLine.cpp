// Writing and clearing the progress line.
#include "tools/finder/ProgressLine.hpp"

#include <cstdio>

namespace pelloray::finder {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(200);

}  // namespace

void ProgressLine::update(std::size_t itemsShown, std::size_t waiting) {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < kInterval) return;
    last_ = now;
    std::fprintf(stderr, "\rfinder: %zu items shown, %zu waiting for their badges\033[K", itemsShown, waiting);
    std::fflush(stderr);
    visible_ = true;
}

void ProgressLine::clear() {
    if (!visible_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    visible_ = false;
}

}  // namespace pelloray::finder
