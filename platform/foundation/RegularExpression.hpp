// Regular expressions in ICU's syntax, for replacing every match of a
// pattern in a text by a template, as the platform's regular-expression
// search and replace does.
//
// There is no time limit: a pattern that backtracks without end takes that
// long. A compiled expression may be used from several threads at once.
#pragma once

#include <memory>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {

class RegularExpression final : public Object {
public:
    // Absent when ICU does not accept the pattern.
    static Ref<RegularExpression> regularExpressionWithPattern(std::u16string_view pattern);
    // A pattern that matches text and nothing else: every ASCII punctuation
    // character is quoted with "\".
    static Ref<String> escapedPatternForString(std::u16string_view text);
    // A template that inserts text as it is: "$" and "\" are quoted with "\".
    static Ref<String> escapedTemplateForString(std::u16string_view text);

    // text with every match, found left to right without overlap, replaced by
    // the template, in which "$n" inserts the text of the n-th group and "\"
    // takes the next character as it is. Absent when the template names a
    // group the pattern does not have, and for a text longer than ICU's
    // 32-bit lengths.
    Ref<String> stringByReplacingMatchesInString(std::u16string_view text, std::u16string_view replacement) const;

    const Ref<String>& pattern() const noexcept { return source_; }

    std::string_view className() const override;

    // Public for make_shared; use regularExpressionWithPattern.
    struct Compiled;
    RegularExpression(Ref<String> source, std::unique_ptr<const Compiled> compiled);
    ~RegularExpression() override;

private:
    Ref<String> source_;
    std::unique_ptr<const Compiled> compiled_;
};

}  // namespace ns
