// The literal search of the string extensions. On x86-64 it tests eight
// positions at a time: a position can only start a match where both the
// needle's first and its last unit line up, and one vector comparison of
// each tells that for eight positions at once; only those that pass are
// compared in full. Elsewhere the standard library's search serves.
#include "Basalt/Foundation+Halvern/StringScanning.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace basalt::scanning {

#if defined(__SSE2__)

namespace {

constexpr std::size_t kLanes = 8;  // UTF-16 units in a 128-bit vector

__m128i load(const char16_t* units) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units)); }

__m128i broadcast(char16_t unit) { return _mm_set1_epi16(static_cast<short>(unit)); }

// Two bits per lane, set where the lane's unit equals the broadcast one.
unsigned lanesEqual(__m128i units, __m128i wanted) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, wanted)));
}

// Whether the units between the first and the last match at candidate.
inline bool middleMatches(const char16_t* candidate, std::u16string_view needle) {
    return needle.size() <= 2 ||
           std::char_traits<char16_t>::compare(candidate + 1, needle.data() + 1, needle.size() - 2) == 0;
}

std::size_t findUnit(const char16_t* units, std::size_t length, char16_t unit, std::size_t from) {
    const __m128i wanted = broadcast(unit);
    std::size_t at = from;
    for (; at + kLanes <= length; at += kLanes)
        if (const unsigned hits = lanesEqual(load(units + at), wanted); hits != 0)
            return at + static_cast<std::size_t>(__builtin_ctz(hits)) / 2;
    for (; at < length; ++at)
        if (units[at] == unit) return at;
    return kNotFound;
}

}  // namespace

std::size_t find(std::u16string_view haystack, std::u16string_view needle, std::size_t from) noexcept {
    const std::size_t width = needle.size();
    if (width > haystack.size() || from > haystack.size() - width) return kNotFound;
    const char16_t* const units = haystack.data();
    if (width == 1) return findUnit(units, haystack.size(), needle.front(), from);

    const std::size_t lastStart = haystack.size() - width;  // the last position a match can begin at
    const __m128i first = broadcast(needle.front()), last = broadcast(needle.back());
    std::size_t at = from;
    for (; at + kLanes - 1 <= lastStart; at += kLanes) {
        unsigned candidates = lanesEqual(load(units + at), first) & lanesEqual(load(units + at + width - 1), last);
        while (candidates != 0) {
            const std::size_t lane = static_cast<std::size_t>(__builtin_ctz(candidates)) / 2;
            if (middleMatches(units + at + lane, needle)) return at + lane;
            candidates &= ~(3u << (2 * lane));
        }
    }
    for (; at <= lastStart; ++at)
        if (units[at] == needle.front() && units[at + width - 1] == needle.back() && middleMatches(units + at, needle))
            return at;
    return kNotFound;
}

#else

std::size_t find(std::u16string_view haystack, std::u16string_view needle, std::size_t from) noexcept {
    return haystack.find(needle, from);
}

#endif

bool replaceAll(std::u16string_view text, std::u16string_view target, std::u16string_view replacement,
                std::u16string& out) {
    std::size_t at = find(text, target, 0);
    if (at == kNotFound) return false;
    out.clear();
    out.reserve(replacement.size() > target.size() ? text.size() + text.size() / 8 : text.size());
    std::size_t start = 0;
    do {
        out.append(text.substr(start, at - start)).append(replacement);
        start = at + target.size();
        at = find(text, target, start);
    } while (at != kNotFound);
    out.append(text.substr(start));
    return true;
}

}  // namespace basalt::scanning
