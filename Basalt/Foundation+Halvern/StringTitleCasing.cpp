// Title casing by regular-expression passes over the capitalized text, one
// pass per listed word, the word filled into the pattern and the template as
// literal text.
#include "Basalt/Foundation+Halvern/StringTitleCasing.hpp"

#include <array>
#include <string>

#include "Basalt/Basalt/Constructors.hpp"
#include "Basalt/Foundation+Halvern/StringScanning.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/CaseMapping.hpp"
#include "platform/foundation/RegularExpression.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

// In this order, "for" and "to" twice: each listing is one more pass.
constexpr std::array<std::u16string_view, 40> kSmallWords = {
    u"a",    u"an",   u"the",  u"and",  u"but",  u"for",  u"nor",  u"or",   u"so",   u"yet",
    u"at",   u"by",   u"for",  u"in",   u"of",   u"off",  u"on",   u"out",  u"to",   u"up",
    u"via",  u"to",   u"c",    u"ca",   u"etc",  u"e.g.", u"i.e.", u"vs.",  u"vs",   u"v",
    u"down", u"from", u"into", u"like", u"near", u"onto", u"over", u"than", u"with", u"upon",
};

const ns::Ref<ns::Array>& smallWords() {
    static const ns::Ref<ns::Array> words = [] {
        ns::Array::Storage members;
        for (const auto word : kSmallWords) members.push_back(ns::String::withUnits(word));
        return ns::Array::withObjects(std::move(members));
    }();
    return words;
}

using CaseMapping = std::u16string (*)(std::u16string_view);

// One pass per word of the list, in list order: every match of pattern, with
// the capitalized word filled in, replaced by replacement with the word's
// written form filled in. The word is filled in as literal text.
ns::Ref<ns::String> replaceEachWord(ns::Ref<ns::String> text, const ns::Ref<ns::Array>& words,
                                    const ns::FormatText& pattern, const ns::FormatText& replacement,
                                    CaseMapping written) {
    if (!words) return text;
    for (const auto& member : *words) {
        const auto word = ns::cast<ns::String>(member);
        if (!word) continue;
        const auto searched = ns::unicode::capitalize(word->view());
        const auto expression = ns::RegularExpression::regularExpressionWithPattern(
            makeString(pattern, ns::RegularExpression::escapedPatternForString(searched))->view());
        const auto filled =
            makeString(replacement, ns::RegularExpression::escapedTemplateForString(written(word->view())));
        // Escaped words always make a valid pattern and template.
        if (auto next =
                expression ? expression->stringByReplacingMatchesInString(text->view(), filled->view()) : nullptr)
            text = std::move(next);
    }
    return text;
}

}  // namespace

ns::Ref<ns::String> capitalizedStringWithUppercaseWords(const ns::Ref<ns::String>& text,
                                                        const ns::Ref<ns::Array>& uppercaseWords) {
    if (!text) return nullptr;
    auto result = ns::String::withUnits(ns::unicode::capitalize(text->view()));
    result = replaceEachWord(std::move(result), uppercaseWords, u"(\\W)%@(\\W)", u"$1%@$2", ns::unicode::uppercase);
    return replaceEachWord(std::move(result), uppercaseWords, u"(\\W)%@(\\Z)", u"$1%@", ns::unicode::uppercase);
}

ns::Ref<ns::String> titlecaseStringWithLowercaseWords(const ns::Ref<ns::String>& text,
                                                      const ns::Ref<ns::Array>& lowercaseWords,
                                                      const ns::Ref<ns::Array>& uppercaseWords) {
    if (!text) return nullptr;
    return replaceEachWord(capitalizedStringWithUppercaseWords(text, uppercaseWords), lowercaseWords,
                           u"([^:,;,-]\\s)%@(\\s)", u"$1%@$2", ns::unicode::lowercase);
}

ns::Ref<ns::String> titlecaseString(const ns::Ref<ns::String>& text) {
    return titlecaseStringWithLowercaseWords(text, smallWords(), nullptr);
}

ns::Ref<ns::String> propercaseString(const ns::Ref<ns::String>& text) {
    if (!text) return nullptr;
    const std::u16string_view units = text->view();
    if (units.empty()) return ns::String::empty();
    // The first character is the first code point, so that a letter outside
    // the basic plane is raised whole.
    const std::size_t first = scanning::codePointAt(units, 0).width;
    return ns::String::withUnits(ns::unicode::uppercase(units.substr(0, first)) +
                                 ns::unicode::lowercase(units.substr(first)));
}

}  // namespace basalt
