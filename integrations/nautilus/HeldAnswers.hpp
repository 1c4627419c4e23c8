// The answers asked ahead of the browser that it has not asked for yet:
// each is given out once, then forgotten. What is held is bounded twice:
// in number (the oldest gives way to a new one) and in age (an answer is
// kept for one visit of its folder, a few seconds), so a folder of any
// size holds no more than the bound, and nothing for long.
#pragma once

#include <chrono>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>

#include "integrations/nautilus/BundleFingerprint.hpp"

namespace pelloray::nautilus {

class HeldAnswers {
public:
    using Clock = std::chrono::steady_clock;

    struct Answer {
        std::string emblem;
        // The bundle as it was when it was asked about.
        BundleFingerprint fingerprint = 0;
    };

    HeldAnswers(std::size_t capacity, Clock::duration lifetime) : capacity_(capacity), lifetime_(lifetime) {}

    // Holds the answer for path (in place of one held for it already).
    void add(const std::string& path, Answer answer, Clock::time_point now);
    // The answer held for path, given out once; absent when none is, or it
    // is older than the lifetime.
    std::optional<Answer> take(const std::string& path, Clock::time_point now);
    bool contains(const std::string& path) const { return byPath_.contains(path); }
    // Forgets the answers older than the lifetime.
    void expire(Clock::time_point now);
    std::size_t size() const { return byPath_.size(); }

private:
    struct Held {
        std::string path;
        Answer answer;
        Clock::time_point added;
    };
    using Order = std::list<Held>;

    void erase(Order::iterator held);

    std::size_t capacity_;
    Clock::duration lifetime_;
    Order oldestFirst_;
    std::unordered_map<std::string, Order::iterator> byPath_;
};

}  // namespace pelloray::nautilus
