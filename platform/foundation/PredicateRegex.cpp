// MATCHES through icu::RegexPattern, with a step limit on every match.
#include "platform/foundation/PredicateRegex.hpp"

#include <climits>
#include <string>

#include <unicode/regex.h>

#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns::predicate {

namespace {

// ICU counts this limit in slices of its match loop. This many stop a
// pattern that backtracks without end within about a second on a current
// machine, and leave ample room for a linear pass over millions of
// characters.
constexpr int32_t kMatchStepLimit = 2000;

icu::UnicodeString aliasing(std::u16string_view text) {
    return icu::UnicodeString(false, text.data(), static_cast<int32_t>(text.size()));
}

[[noreturn]] void raiseFailure(std::string_view why, UErrorCode status, std::u16string_view text,
                               std::u16string_view pattern) {
    Exception::raise(NSInvalidArgumentException, "Can't do regex matching, reason: " + std::string(why) + " " +
                                                     u_errorName(status) + " (string " + unicode::encodeUTF8(text) +
                                                     ", pattern " + unicode::encodeUTF8(pattern) + ")");
}

}  // namespace

struct Regex::Compiled {
    std::u16string source;
    bool diacriticInsensitive = false;
    std::unique_ptr<icu::RegexPattern> pattern;
    UErrorCode status = U_ZERO_ERROR;
};

Regex::Regex(std::u16string_view pattern, text::ComparisonOptions options) {
    auto compiled = std::make_unique<Compiled>();
    compiled->diacriticInsensitive = options.diacriticInsensitive;
    compiled->source = text::foldForComparison(pattern, {.diacriticInsensitive = options.diacriticInsensitive});
    if (compiled->source.size() > INT32_MAX) {
        compiled->status = U_INDEX_OUTOFBOUNDS_ERROR;
    } else {
        UParseError where;
        const uint32_t flags = options.caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
        compiled->pattern.reset(icu::RegexPattern::compile(aliasing(compiled->source), flags, where, compiled->status));
    }
    compiled_ = std::move(compiled);
}

Regex::~Regex() = default;

bool Regex::matches(std::u16string_view text) const {
    const auto& compiled = *compiled_;
    if (U_FAILURE(compiled.status)) raiseFailure("Can't open pattern", compiled.status, text, compiled.source);
    const auto subject = text::foldForComparison(text, {.diacriticInsensitive = compiled.diacriticInsensitive});
    if (subject.size() > INT32_MAX) return false;  // beyond ICU's lengths; nothing sane matches there

    const auto input = aliasing(subject);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled.pattern->matcher(input, status));
    if (U_SUCCESS(status)) matcher->setTimeLimit(kMatchStepLimit, status);
    const bool matched = U_SUCCESS(status) && matcher->matches(status);
    if (U_FAILURE(status)) raiseFailure("Match failed", status, text, compiled.source);
    return matched;
}

}  // namespace ns::predicate
