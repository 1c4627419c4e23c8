// Regular expressions over icu::RegexPattern; each replacement runs its own
// matcher, so one pattern serves any number of threads.
#include "platform/foundation/RegularExpression.hpp"

#include <climits>

#include <unicode/regex.h>

#include "platform/foundation/String.hpp"

namespace ns {

namespace {

bool fitsICU(std::u16string_view text) { return text.size() <= INT32_MAX; }

icu::UnicodeString aliasing(std::u16string_view text) {
    return {false, text.data(), static_cast<int32_t>(text.size())};
}

bool isASCIIPunctuation(char16_t c) {
    return (c >= u'!' && c <= u'/') || (c >= u':' && c <= u'@') || (c >= u'[' && c <= u'`') || (c >= u'{' && c <= u'~');
}

template <class NeedsQuote>
Ref<String> quoted(std::u16string_view text, NeedsQuote needsQuote) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char16_t c : text) {
        if (needsQuote(c)) out.push_back(u'\\');
        out.push_back(c);
    }
    return String::withUnits(std::move(out));
}

}  // namespace

struct RegularExpression::Compiled {
    std::unique_ptr<icu::RegexPattern> pattern;
};

RegularExpression::RegularExpression(Ref<String> source, std::unique_ptr<const Compiled> compiled)
    : source_(std::move(source)), compiled_(std::move(compiled)) {}

RegularExpression::~RegularExpression() = default;

Ref<RegularExpression> RegularExpression::regularExpressionWithPattern(std::u16string_view pattern) {
    if (!fitsICU(pattern)) return nullptr;
    UParseError where;
    UErrorCode status = U_ZERO_ERROR;
    auto compiled = std::make_unique<Compiled>();
    compiled->pattern.reset(icu::RegexPattern::compile(aliasing(pattern), 0, where, status));
    if (U_FAILURE(status)) return nullptr;
    return std::make_shared<RegularExpression>(String::withUnits(pattern), std::move(compiled));
}

Ref<String> RegularExpression::escapedPatternForString(std::u16string_view text) {
    return quoted(text, isASCIIPunctuation);
}

Ref<String> RegularExpression::escapedTemplateForString(std::u16string_view text) {
    return quoted(text, [](char16_t c) { return c == u'$' || c == u'\\'; });
}

Ref<String> RegularExpression::stringByReplacingMatchesInString(std::u16string_view text,
                                                                std::u16string_view replacement) const {
    if (!fitsICU(text) || !fitsICU(replacement)) return nullptr;
    const icu::UnicodeString input = aliasing(text);
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::RegexMatcher> matcher(compiled_->pattern->matcher(input, status));
    if (U_FAILURE(status)) return nullptr;
    const icu::UnicodeString result = matcher->replaceAll(aliasing(replacement), status);
    if (U_FAILURE(status)) return nullptr;
    return String::withUnits(std::u16string_view(result.getBuffer(), static_cast<std::size_t>(result.length())));
}

std::string_view RegularExpression::className() const { return "NSRegularExpression"; }

}  // namespace ns
