// Internal to the string extensions: the literal search they share, stepping
// over code points, and the small conversions between their arguments and
// results. Not part of the library's interface.
#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/String.hpp"

namespace basalt::scanning {

inline constexpr std::size_t kNotFound = std::u16string_view::npos;

// The units of text; none for absent.
inline std::u16string_view unitsOf(const ns::Ref<ns::String>& text) noexcept {
    return text ? text->view() : std::u16string_view();
}

// The position of the first occurrence of a non-empty needle in haystack at
// or after from; kNotFound when there is none.
std::size_t find(std::u16string_view haystack, std::u16string_view needle, std::size_t from) noexcept;

// Writes text with every occurrence of a non-empty target, found left to
// right without overlap, replaced by replacement into out: its old contents
// go, its capacity stays, so that passes over the same text can take turns
// with two buffers. Answers false, leaving out alone, when target does not
// occur.
bool replaceAll(std::u16string_view text, std::u16string_view target, std::u16string_view replacement,
                std::u16string& out);

// The text as an unchangeable value: the object itself when it is
// unchangeable, else an unchangeable copy.
inline ns::Ref<ns::String> unchangeable(const ns::Ref<ns::String>& text) { return ns::cast<ns::String>(text->copy()); }

// A code point and the units it takes: two for a surrogate pair, one for
// any other unit, an unpaired surrogate included.
struct CodePoint {
    char32_t value;
    std::size_t width;
};

inline bool isLeadSurrogate(char16_t unit) noexcept { return (unit & 0xFC00) == 0xD800; }
inline bool isTrailSurrogate(char16_t unit) noexcept { return (unit & 0xFC00) == 0xDC00; }

inline char32_t combine(char16_t lead, char16_t trail) noexcept {
    return 0x10000 + ((static_cast<char32_t>(lead) - 0xD800) << 10) + (static_cast<char32_t>(trail) - 0xDC00);
}

// The code point that starts at index (index < text.size()).
inline CodePoint codePointAt(std::u16string_view text, std::size_t index) noexcept {
    const char16_t unit = text[index];
    if (isLeadSurrogate(unit) && index + 1 < text.size() && isTrailSurrogate(text[index + 1]))
        return {combine(unit, text[index + 1]), 2};
    return {unit, 1};
}

// The code point that ends just before end (0 < end <= text.size()).
inline CodePoint codePointBefore(std::u16string_view text, std::size_t end) noexcept {
    const char16_t unit = text[end - 1];
    if (isTrailSurrogate(unit) && end >= 2 && isLeadSurrogate(text[end - 2])) return {combine(text[end - 2], unit), 2};
    return {unit, 1};
}

}  // namespace basalt::scanning
