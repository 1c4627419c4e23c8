// The answers in the order they came, which is the order they expire in,
// and an index by path into that order.
#include "integrations/nautilus/HeldAnswers.hpp"

#include <utility>

namespace pelloray::nautilus {

void HeldAnswers::add(const std::string& path, Answer answer, Clock::time_point now) {
    if (capacity_ == 0) return;
    if (const auto found = byPath_.find(path); found != byPath_.end()) erase(found->second);
    while (byPath_.size() >= capacity_) erase(oldestFirst_.begin());
    oldestFirst_.push_back(Held{path, std::move(answer), now});
    byPath_.emplace(path, std::prev(oldestFirst_.end()));
}

std::optional<HeldAnswers::Answer> HeldAnswers::take(const std::string& path, Clock::time_point now) {
    expire(now);
    const auto found = byPath_.find(path);
    if (found == byPath_.end()) return std::nullopt;
    Answer answer = std::move(found->second->answer);
    erase(found->second);
    return answer;
}

void HeldAnswers::expire(Clock::time_point now) {
    while (!oldestFirst_.empty() && now - oldestFirst_.front().added > lifetime_) erase(oldestFirst_.begin());
}

void HeldAnswers::erase(Order::iterator held) {
    byPath_.erase(held->path);
    oldestFirst_.erase(held);
}

}  // namespace pelloray::nautilus
