// The folders the browser is showing, known by the bundles it asks about:
// the first question in a folder starts its visit, which lists the folder
// once, by the rule every host follows, and hands out its bundles one by
// one to be asked ahead of the browser. A visit ends when no question came
// from its folder for a while; a few folders are visited at once (windows
// side by side), the one asked about last served first.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelloray::nautilus {

class FolderVisits {
public:
    using Clock = std::chrono::steady_clock;

    FolderVisits(std::size_t maximumVisits, Clock::duration idleLimit)
        : maximumVisits_(maximumVisits), idleLimit_(idleLimit) {}

    // The bundle at path was asked about: its folder's visit starts, or
    // goes on.
    void asked(std::string_view bundlePath, Clock::time_point now);
    // The path of the next bundle to ask about ahead; absent when the
    // visits have handed out all of theirs. The first call for a visit
    // lists its folder. Hidden entries are left out, as the browser does.
    std::optional<std::string> nextBundle(Clock::time_point now);

private:
    struct Visit {
        std::string folder;
        Clock::time_point lastAsked;
        bool listed = false;
        std::deque<std::string> names;  // the bundles not yet handed out
    };

    void endIdleVisits(Clock::time_point now);
    static std::deque<std::string> bundlesIn(const std::string& folder);

    std::size_t maximumVisits_;
    Clock::duration idleLimit_;
    std::vector<Visit> visits_;  // the one asked about last first
};

}  // namespace pelloray::nautilus
