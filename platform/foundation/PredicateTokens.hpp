// The tokens of a predicate format: words, literals, placeholders and
// operator symbols, each with its position for error messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Number.hpp"

namespace ns::predicate {

enum class TokenKind {
    End,
    Word,         // a keyword or a key: "AND", "name", "@count"
    EscapedWord,  // "#AND": always a key, never a keyword
    String,       // a quoted literal, escapes decoded
    Number,
    Placeholder,  // "%@", "%K", "%ld"...: text holds what follows the "%"
    LeftParen,
    RightParen,
    LeftBrace,
    RightBrace,
    LeftBracket,
    RightBracket,
    Comma,
    Dot,
    Minus,
    Equal,           // "==" "="
    NotEqual,        // "!=" "<>"
    Less,            // "<"
    LessOrEqual,     // "<=" "=<"
    Greater,         // ">"
    GreaterOrEqual,  // ">=" "=>"
    Not,             // "!"
    And,             // "&&"
    Or,              // "||"
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::size_t offset = 0;  // of the token's first code unit in the format
    std::u16string text;     // words, strings and placeholders
    Ref<Number> number;      // numbers
};

// True when word is keyword (given in capitals) in any case: keywords are
// case-insensitive.
bool isKeyword(std::u16string_view word, std::u16string_view keyword) noexcept;
// True for every word the parser reads as a keyword; a key of such a name is
// written with a leading "#".
bool isReservedWord(std::u16string_view word) noexcept;

// Raises NSInvalidArgumentException "Unable to parse the format string
// \"<format>\"" followed, in parentheses, by why and where: the code-unit
// offset, or "at the end" when offset is the format's length. Without an
// offset, for what is wrong with the format as a whole, only why.
[[noreturn]] void raiseUnparsable(std::u16string_view format, std::string_view why, std::size_t offset);
[[noreturn]] void raiseUnparsable(std::u16string_view format, std::string_view why);

// The tokens of format, the last one End. Raises as raiseUnparsable for text
// that forms no token: an unterminated string, a malformed number, a stray
// character, an unsupported placeholder or a "$" variable.
std::vector<Token> tokenize(std::u16string_view format);

}  // namespace ns::predicate
