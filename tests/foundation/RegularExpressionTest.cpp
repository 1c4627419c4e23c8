// Replacing the matches of an ICU pattern by a template: groups, the
// escaping of words into patterns and templates, and what gives no result.
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/RegularExpression.hpp"
#include "platform/foundation/String.hpp"

using ns::RegularExpression;

namespace {

std::u16string replace(std::u16string_view pattern, std::u16string_view text, std::u16string_view replacement) {
    const auto expression = RegularExpression::regularExpressionWithPattern(pattern);
    if (!expression) return u"(no pattern)";
    const auto result = expression->stringByReplacingMatchesInString(text, replacement);
    return result ? result->units() : u"(absent)";
}

}  // namespace

TEST(RegularExpression, ReplacesEveryMatchLeftToRightWithoutOverlap) {
    struct Case {
        std::u16string_view pattern, text, replacement, expected;
    };
    const Case cases[] = {
        {u"(\\W)Usa(\\W)", u"Made In Usa Today", u"$1USA$2", u"Made In USA Today"},
        {u"(\\W)Usa(\\Z)", u"Made In Usa\n", u"$1USA", u"Made In USA\n"},  // \Z before a closing line end
        {u"(\\s)Of(\\s)", u"A Of Of Of B", u"$1of$2", u"A of Of of B"},    // matches cannot overlap
        {u"([^:,;,-]\\s)The(\\s)", u"A: The X The Y", u"$1the$2", u"A: The X the Y"},
        {u"a(\\s)b", u"a\nb a\u2028b", u"<$1>", u"<\n> <\u2028>"},
        {u"x", u"no match here", u"y", u"no match here"},
        {u"é", u"café café", u"e", u"cafe cafe"},
    };
    for (const auto& c : cases) EXPECT_EQ(replace(c.pattern, c.text, c.replacement), c.expected);
}

TEST(RegularExpression, EscapedWordsMatchAndInsertOnlyThemselves) {
    std::u16string punctuation;
    for (char16_t c = u'!'; c <= u'~'; ++c)
        if (!std::isalnum(c)) punctuation.push_back(c);
    const auto pattern = RegularExpression::escapedPatternForString(punctuation);
    const std::u16string text = u"before " + punctuation + u" after";
    EXPECT_EQ(replace(pattern->view(), text, u"X"), u"before X after");
    EXPECT_EQ(replace(RegularExpression::escapedPatternForString(u"e.g.")->view(), u"edge e.g.", u"X"), u"edge X");

    const auto literal = RegularExpression::escapedTemplateForString(u"$1 \\n $$");
    EXPECT_EQ(replace(u"(b)", u"abc", literal->view()), u"a$1 \\n $$c");
}

TEST(RegularExpression, RefusesBadPatternsAndTemplates) {
    EXPECT_FALSE(RegularExpression::regularExpressionWithPattern(u"(unclosed"));
    EXPECT_FALSE(RegularExpression::regularExpressionWithPattern(u"[z-a]"));
    EXPECT_EQ(replace(u"(a)", u"abc", u"$2"), u"(absent)") << "no second group";
    EXPECT_EQ(RegularExpression::regularExpressionWithPattern(u"a+")->pattern()->view(), u"a+");
}
