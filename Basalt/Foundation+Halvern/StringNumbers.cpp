// Number tests by character sets, code point by code point.
#include "Basalt/Foundation+Halvern/StringNumbers.hpp"

#include "Basalt/Foundation+Halvern/StringScanning.hpp"
#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/Locale.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

const ns::CharacterSet& separators() {
    static const ns::Ref<ns::CharacterSet> set = [] {
        const auto locale = ns::Locale::currentLocale();
        std::u16string members = u",.";
        members += locale->groupingSeparator()->view();
        members += locale->decimalSeparator()->view();
        return ns::CharacterSet::characterSetWithCharactersInString(members);
    }();
    return *set;
}

const ns::CharacterSet& digits() {
    static const ns::Ref<ns::CharacterSet> set = ns::CharacterSet::decimalDigitCharacterSet();
    return *set;
}

template <class Test>
bool anyCodePoint(std::u16string_view text, Test test) {
    for (std::size_t at = 0; at < text.size();) {
        const auto codePoint = scanning::codePointAt(text, at);
        if (test(codePoint.value)) return true;
        at += codePoint.width;
    }
    return false;
}

bool holdsMemberOf(std::u16string_view text, const ns::CharacterSet& set) {
    return anyCodePoint(text, [&set](char32_t c) { return set.characterIsMember(c); });
}

}  // namespace

bool isIntegerNumber(const ns::Ref<ns::String>& text) { return text && holdsMemberOf(text->view(), digits()); }

bool isIntegerNumberOnly(const ns::Ref<ns::String>& text) {
    // An unpaired surrogate is a code point of its own, and no digit.
    return text && !anyCodePoint(text->view(), [](char32_t c) { return !digits().characterIsMember(c); });
}

bool isFloatNumber(const ns::Ref<ns::String>& text) {
    return isIntegerNumber(text) && holdsMemberOf(text->view(), separators());
}

bool isNumber(const ns::Ref<ns::String>& text) {
    return text && !text->isEmpty() && (isIntegerNumberOnly(text) || isFloatNumber(text));
}

}  // namespace basalt
