// The regular expressions of MATCHES: ICU's syntax, matched against the whole
// text, compiled once and shared by every evaluation (and every thread).
#pragma once

#include <memory>
#include <string_view>

#include "platform/foundation/StringComparison.hpp"

namespace ns::predicate {

class Regex {
public:
    // [c] becomes ICU's case-insensitive matching; [d] removes diacritics
    // from the pattern here and from each text before it is matched. A
    // pattern that does not compile is kept with its error: like the
    // platform, the predicate fails when it is evaluated, not when it is made.
    Regex(std::u16string_view pattern, text::ComparisonOptions options);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // True when the pattern matches all of text. Raises
    // NSInvalidArgumentException when the pattern did not compile, or when
    // the match runs past its step limit (a pattern that backtracks without
    // end must not hang the caller).
    bool matches(std::u16string_view text) const;

private:
    struct Compiled;
    std::unique_ptr<const Compiled> compiled_;
};

}  // namespace ns::predicate
