// Ranges of UTF-16 code units (or of list indexes), and NSNotFound.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ns {

// The location of a search that found nothing.
inline constexpr std::size_t NSNotFound = static_cast<std::size_t>(INT64_MAX);

struct Range {
    std::size_t location = 0;
    std::size_t length = 0;

    constexpr std::size_t end() const { return location + length; }
    constexpr bool operator==(const Range&) const = default;
};

constexpr Range makeRange(std::size_t location, std::size_t length) { return Range{location, length}; }

}  // namespace ns
