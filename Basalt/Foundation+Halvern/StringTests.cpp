// Substring tests and counts of the string extensions.
#include "Basalt/Foundation+Halvern/StringTests.hpp"

#include "Basalt/Foundation+Halvern/StringScanning.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/CaseFolding.hpp"

namespace basalt {

namespace {

bool occurs(std::u16string_view text, std::u16string_view other) {
    return !other.empty() && scanning::find(text, other, 0) != scanning::kNotFound;
}

bool occurs(std::u16string_view text, const ns::Ref<ns::Object>& member) {
    const auto* other = dynamic_cast<const ns::String*>(member.get());
    return other && occurs(text, other->view());
}

}  // namespace

bool contains(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& other) {
    return text && occurs(text->view(), scanning::unitsOf(other));
}

bool contains(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& other, bool insensitive) {
    if (!insensitive || !text || !other || other->isEmpty()) return contains(text, other);
    return occurs(ns::unicode::foldCase(text->view()), ns::unicode::foldCase(other->view()));
}

bool containsAny(const ns::Ref<ns::String>& text, const ns::Ref<ns::Array>& texts) {
    if (!text || !texts) return false;
    for (const auto& member : *texts)
        if (occurs(text->view(), member)) return true;
    return false;
}

bool containsAll(const ns::Ref<ns::String>& text, const ns::Ref<ns::Array>& texts) {
    if (!text) return false;
    if (!texts) return true;
    for (const auto& member : *texts)
        if (!occurs(text->view(), member)) return false;
    return true;
}

bool equalsAny(const ns::Ref<ns::String>& text, const ns::Ref<ns::Array>& texts) {
    if (!text || !texts) return false;
    for (const auto& member : *texts) {
        const auto* other = dynamic_cast<const ns::String*>(member.get());
        if (other && other->isEqualToString(*text)) return true;
    }
    return false;
}

std::uint64_t countOccurencesOfString(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& other) {
    const std::u16string_view separator = scanning::unitsOf(other);
    if (!text || separator.empty()) return 0;
    std::uint64_t count = 0;
    for (std::size_t at = scanning::find(text->view(), separator, 0); at != scanning::kNotFound;
         at = scanning::find(text->view(), separator, at + separator.size()))
        ++count;
    return count;
}

char16_t firstCharacter(const ns::Ref<ns::String>& text) {
    return text && !text->isEmpty() ? text->units().front() : u'\0';
}

char16_t lastCharacter(const ns::Ref<ns::String>& text) {
    return text && !text->isEmpty() ? text->units().back() : u'\0';
}

ns::Range fullRange(const ns::Ref<ns::String>& text) { return {0, text ? text->length() : 0}; }

}  // namespace basalt
