// Trimming the characters of a set off the ends of text, and cutting text to
// a maximum length.
#include "Basalt/Foundation+Halvern/StringTrimming.hpp"

#include "Basalt/Foundation+Halvern/StringScanning.hpp"
#include "platform/foundation/CharacterSet.hpp"

namespace basalt {

namespace {

// The position of the first code point not in set; the length when none.
std::size_t firstOutside(std::u16string_view text, const ns::CharacterSet* set) {
    if (!set) return 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto [codePoint, width] = scanning::codePointAt(text, at);
        if (!set->characterIsMember(codePoint)) break;
        at += width;
    }
    return at;
}

// The position just after the last code point not in set; 0 when none.
std::size_t lastOutsideEnd(std::u16string_view text, const ns::CharacterSet* set) {
    if (!set) return text.size();
    std::size_t end = text.size();
    while (end > 0) {
        const auto [codePoint, width] = scanning::codePointBefore(text, end);
        if (!set->characterIsMember(codePoint)) break;
        end -= width;
    }
    return end;
}

ns::Ref<ns::String> keep(const ns::Ref<ns::String>& text, std::size_t start, std::size_t end) {
    if (start == 0 && end == text->length()) return scanning::unchangeable(text);
    return ns::String::withUnits(text->view().substr(start, end - start));
}

ns::Ref<ns::String> trimBothEnds(const ns::Ref<ns::String>& text, const ns::CharacterSet& set) {
    if (!text) return nullptr;
    const std::size_t start = firstOutside(text->view(), &set);
    const std::size_t end = start == text->length() ? start : lastOutsideEnd(text->view(), &set);
    return keep(text, start, end);
}

}  // namespace

ns::Ref<ns::String> trimmedOfWhitespace(const ns::Ref<ns::String>& text) {
    return trimBothEnds(text, *ns::CharacterSet::whitespaceCharacterSet());
}

ns::Ref<ns::String> trimmedOfWhitespaceAndNewlines(const ns::Ref<ns::String>& text) {
    return trimBothEnds(text, *ns::CharacterSet::whitespaceAndNewlineCharacterSet());
}

ns::Ref<ns::String> stringByTrimmingLeadingCharactersInSet(const ns::Ref<ns::String>& text,
                                                           const ns::Ref<ns::CharacterSet>& set) {
    if (!text) return nullptr;
    return keep(text, firstOutside(text->view(), set.get()), text->length());
}

ns::Ref<ns::String> stringByTrimmingTrailingCharactersInSet(const ns::Ref<ns::String>& text,
                                                            const ns::Ref<ns::CharacterSet>& set) {
    if (!text) return nullptr;
    return keep(text, 0, lastOutsideEnd(text->view(), set.get()));
}

ns::Ref<ns::String> clamp(const ns::Ref<ns::String>& text, std::uint64_t maximumLength) {
    if (!text) return nullptr;
    return keep(text, 0, text->length() > maximumLength ? static_cast<std::size_t>(maximumLength) : text->length());
}

}  // namespace basalt
