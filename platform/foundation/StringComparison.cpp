// Case folding and diacritic removal through ICU, and the LIKE wildcard match.
#include "platform/foundation/StringComparison.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace ns::text {

namespace {

bool isAscii(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// Runs an ICU transformation that writes into a buffer and tells the length
// it needs, growing the buffer once when the first guess is too small.
// Answers the text unchanged should ICU fail, which it does only for texts
// beyond its 32-bit lengths.
template <class Transformation>
std::u16string transformed(std::u16string_view text, Transformation transformation) {
    if (text.size() > INT32_MAX / 2) return std::u16string(text);
    const auto length = static_cast<int32_t>(text.size());
    std::u16string out(text.size() + text.size() / 2 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = transformation(text.data(), length, out.data(), static_cast<int32_t>(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(written), u'\0');
        status = U_ZERO_ERROR;
        written = transformation(text.data(), length, out.data(), written, &status);
    }
    if (U_FAILURE(status)) return std::u16string(text);
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::u16string caseFolded(std::u16string_view text) {
    if (isAscii(text)) {
        std::u16string out(text);
        for (auto& c : out)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
        return out;
    }
    return transformed(
        text, [](const UChar* source, int32_t length, UChar* destination, int32_t capacity, UErrorCode* status) {
            return u_strFoldCase(destination, capacity, source, length, U_FOLD_CASE_DEFAULT, status);
        });
}

// Decomposes text canonically ("é" becomes "e" and a combining acute accent)
// and drops the nonspacing marks, which is what tells "resume" and "résumé"
// apart.
std::u16string withoutDiacritics(std::u16string_view text) {
    if (isAscii(text)) return std::u16string(text);
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* decomposition = unorm2_getNFDInstance(&status);
    if (U_FAILURE(status)) return std::u16string(text);
    const auto decomposed = transformed(text, [decomposition](const UChar* source, int32_t length, UChar* destination,
                                                              int32_t capacity, UErrorCode* error) {
        return unorm2_normalize(decomposition, source, length, destination, capacity, error);
    });
    std::u16string out;
    out.reserve(decomposed.size());
    std::size_t i = 0;
    while (i < decomposed.size()) {
        const std::size_t start = i;
        UChar32 c;
        U16_NEXT(decomposed.data(), i, decomposed.size(), c);
        if (u_charType(c) != U_NON_SPACING_MARK) out.append(decomposed, start, i - start);
    }
    return out;
}

std::size_t codePointLength(std::u16string_view text, std::size_t index) {
    return U16_IS_LEAD(text[index]) && index + 1 < text.size() && U16_IS_TRAIL(text[index + 1]) ? 2 : 1;
}

struct WildcardElement {
    enum class Kind { Literal, AnyCharacter, AnyRun } kind;
    char16_t unit = 0;
};

std::vector<WildcardElement> wildcardElements(std::u16string_view pattern) {
    std::vector<WildcardElement> elements;
    elements.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (c == u'*')
            elements.push_back({WildcardElement::Kind::AnyRun});
        else if (c == u'?')
            elements.push_back({WildcardElement::Kind::AnyCharacter});
        else if (c == u'\\' && i + 1 < pattern.size())
            elements.push_back({WildcardElement::Kind::Literal, pattern[++i]});
        else
            elements.push_back({WildcardElement::Kind::Literal, c});
    }
    return elements;
}

}  // namespace

std::u16string foldForComparison(std::u16string_view text, ComparisonOptions options) {
    std::u16string folded = options.caseInsensitive ? caseFolded(text) : std::u16string(text);
    return options.diacriticInsensitive ? withoutDiacritics(folded) : folded;
}

bool matchesWildcardPattern(std::u16string_view text, std::u16string_view pattern) {
    using Kind = WildcardElement::Kind;
    const auto elements = wildcardElements(pattern);
    // Greedy matching that, on a mismatch, lets the last "*" swallow one more
    // character and retries from there: no backtracking beyond that one star,
    // so the work is at most text length times pattern length.
    std::size_t t = 0, p = 0;
    std::size_t starElement = SIZE_MAX, starText = 0;
    while (t < text.size()) {
        if (p < elements.size() && elements[p].kind == Kind::Literal && elements[p].unit == text[t]) {
            ++p;
            ++t;
        } else if (p < elements.size() && elements[p].kind == Kind::AnyCharacter) {
            ++p;
            t += codePointLength(text, t);
        } else if (p < elements.size() && elements[p].kind == Kind::AnyRun) {
            starElement = p++;
            starText = t;
        } else if (starElement != SIZE_MAX) {
            p = starElement + 1;
            starText += codePointLength(text, starText);
            t = starText;
        } else {
            return false;
        }
    }
    while (p < elements.size() && elements[p].kind == Kind::AnyRun) ++p;
    return p == elements.size();
}

}  // namespace ns::text
