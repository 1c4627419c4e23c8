// Splitting a predicate format into tokens.
#include "platform/foundation/PredicateTokens.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include "platform/foundation/Exception.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns::predicate {

namespace {

constexpr std::array<std::u16string_view, 24> kReservedWords = {
    u"AND",        u"OR",       u"NOT",      u"TRUEPREDICATE", u"FALSEPREDICATE",                      // conditions
    u"ANY",        u"SOME",     u"ALL",      u"NONE",                                                  // quantifiers
    u"BEGINSWITH", u"ENDSWITH", u"CONTAINS", u"LIKE",          u"MATCHES",        u"IN",  u"BETWEEN",  // operators
    u"SELF",       u"NIL",      u"NULL",     u"TRUE",          u"FALSE",          u"YES", u"NO",
    u"CAST",  // values
};

bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isHexDigit(char16_t c) { return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

class Tokenizer {
public:
    explicit Tokenizer(std::u16string_view format) : format_(format) {}

    std::vector<Token> tokens() {
        std::vector<Token> out;
        while (true) {
            skipSpace();
            out.push_back(next());
            if (out.back().kind == TokenKind::End) return out;
        }
    }

private:
    bool atEnd() const { return position_ >= format_.size(); }
    char16_t peek(std::size_t ahead = 0) const {
        return position_ + ahead < format_.size() ? format_[position_ + ahead] : u'\0';
    }
    [[noreturn]] void fail(std::string_view why, std::size_t offset) const { raiseUnparsable(format_, why, offset); }

    UChar32 codePointAt(std::size_t index) const {
        UChar32 c;
        U16_GET(format_.data(), 0, index, format_.size(), c);
        return c;
    }

    void skipSpace() {
        while (!atEnd() && u_isUWhiteSpace(format_[position_])) ++position_;
    }

    Token make(TokenKind kind, std::size_t start, std::u16string text = {}) const {
        return Token{kind, start, std::move(text), nullptr};
    }

    Token next() {
        const std::size_t start = position_;
        if (atEnd()) return make(TokenKind::End, start);
        const char16_t c = format_[position_];
        if (c == u'"' || c == u'\'') return quoted(c);
        if (isAsciiDigit(c)) return number();
        if (c == u'%') return placeholder();
        if (c == u'#') {
            ++position_;
            if (!startsWord()) fail("expected a key after \"#\"", position_);
            return make(TokenKind::EscapedWord, start, word());
        }
        if (c == u'$') fail("variables are not supported", start);
        if (startsWord()) return make(TokenKind::Word, start, word());
        return symbol();
    }

    bool startsWord() const {
        if (atEnd()) return false;
        const char16_t c = format_[position_];
        return c == u'_' || c == u'@' || u_hasBinaryProperty(codePointAt(position_), UCHAR_ID_START);
    }

    std::u16string word() {
        const std::size_t start = position_;
        position_ += U16_LENGTH(codePointAt(position_));  // the first character, checked by startsWord
        while (!atEnd()) {
            const UChar32 c = codePointAt(position_);
            if (c != u'_' && !u_hasBinaryProperty(c, UCHAR_ID_CONTINUE)) break;
            position_ += U16_LENGTH(c);
        }
        return std::u16string(format_.substr(start, position_ - start));
    }

    Token quoted(char16_t quote) {
        const std::size_t start = position_++;
        std::u16string text;
        while (true) {
            if (atEnd()) fail("unterminated string", start);
            const char16_t c = format_[position_++];
            if (c == quote) return make(TokenKind::String, start, std::move(text));
            if (c != u'\\') {
                text.push_back(c);
                continue;
            }
            if (atEnd()) fail("unterminated string", start);
            text.push_back(escaped(format_[position_++]));
        }
    }

    char16_t escaped(char16_t c) {
        switch (c) {
            case u'n': return u'\n';
            case u't': return u'\t';
            case u'r': return u'\r';
            case u'0': return u'\0';
            case u'u': return unicodeEscape();
            default: return c;  // \\ \" \' and any other character stand for themselves
        }
    }

    char16_t unicodeEscape() {
        const std::size_t start = position_ - 2;
        char16_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char16_t digit = peek();
            if (!isHexDigit(digit)) fail("malformed \\u escape, four hexadecimal digits expected", start);
            value =
                static_cast<char16_t>(value * 16 + (isAsciiDigit(digit) ? digit - u'0' : (digit | 0x20) - u'a' + 10));
            ++position_;
        }
        return value;
    }

    Token number() {
        const std::size_t start = position_;
        std::string ascii;
        bool integral = true;
        int base = 10;
        if (peek() == u'0' && (peek(1) == u'x' || peek(1) == u'X')) {
            base = 16;
            position_ += 2;
            while (isHexDigit(peek())) ascii.push_back(static_cast<char>(format_[position_++]));
            if (ascii.empty()) fail("malformed number", start);
        } else {
            takeDigits(ascii);
            if (peek() == u'.' && isAsciiDigit(peek(1))) {
                integral = false;
                ascii.push_back(static_cast<char>(format_[position_++]));
                takeDigits(ascii);
            }
            if (peek() == u'e' || peek() == u'E') {
                integral = false;
                ascii.push_back(static_cast<char>(format_[position_++]));
                if (peek() == u'+' || peek() == u'-') ascii.push_back(static_cast<char>(format_[position_++]));
                if (!isAsciiDigit(peek())) fail("malformed number", start);
                takeDigits(ascii);
            }
        }
        if (startsWord()) fail("malformed number", start);
        Token token = make(TokenKind::Number, start);
        token.number = integral ? integerNumber(ascii, base, start) : realNumber(ascii, start);
        return token;
    }

    void takeDigits(std::string& ascii) {
        while (isAsciiDigit(peek())) ascii.push_back(static_cast<char>(format_[position_++]));
    }

    // The number of the digits: signed where it fits, unsigned above that,
    // and a double beyond both.
    Ref<Number> integerNumber(const std::string& ascii, int base, std::size_t start) const {
        const char* first = ascii.data();
        const char* last = first + ascii.size();
        std::int64_t signedValue = 0;
        if (std::from_chars(first, last, signedValue, base).ec == std::errc())
            return Number::numberWithInteger(signedValue);
        std::uint64_t unsignedValue = 0;
        if (std::from_chars(first, last, unsignedValue, base).ec == std::errc())
            return Number::numberWithUnsignedInteger(unsignedValue);
        if (base != 10) fail("number out of range", start);
        return realNumber(ascii, start);
    }

    Ref<Number> realNumber(const std::string& ascii, std::size_t start) const {
        double value = 0;
        if (std::from_chars(ascii.data(), ascii.data() + ascii.size(), value).ec != std::errc())
            fail("number out of range", start);
        return Number::numberWithDouble(value);
    }

    // "%" with up to two length modifiers and a conversion. The parser
    // checks each conversion against the argument it consumes.
    Token placeholder() {
        const std::size_t start = position_++;
        std::u16string spec;
        while (spec.size() < 2 && std::u16string_view(u"hlqzjt").find(peek()) != std::u16string_view::npos)
            spec.push_back(format_[position_++]);
        const char16_t conversion = peek();
        const bool numeric = std::u16string_view(u"diufeg").find(conversion) != std::u16string_view::npos;
        const bool object = conversion == u'@' || conversion == u'K';
        if (atEnd() || !(numeric || object || conversion == u's') || (!numeric && !spec.empty()))
            fail("unsupported placeholder", start);
        spec.push_back(format_[position_++]);
        return make(TokenKind::Placeholder, start, std::move(spec));
    }

    Token symbol() {
        const std::size_t start = position_;
        const char16_t c = format_[position_++];
        const char16_t following = peek();
        auto two = [&](TokenKind kind) {
            ++position_;
            return make(kind, start);
        };
        switch (c) {
            case u'(': return make(TokenKind::LeftParen, start);
            case u')': return make(TokenKind::RightParen, start);
            case u'{': return make(TokenKind::LeftBrace, start);
            case u'}': return make(TokenKind::RightBrace, start);
            case u'[': return make(TokenKind::LeftBracket, start);
            case u']': return make(TokenKind::RightBracket, start);
            case u',': return make(TokenKind::Comma, start);
            case u'.': return make(TokenKind::Dot, start);
            case u'-': return make(TokenKind::Minus, start);
            case u'=':
                if (following == u'=') return two(TokenKind::Equal);
                if (following == u'<') return two(TokenKind::LessOrEqual);
                if (following == u'>') return two(TokenKind::GreaterOrEqual);
                return make(TokenKind::Equal, start);
            case u'!': return following == u'=' ? two(TokenKind::NotEqual) : make(TokenKind::Not, start);
            case u'<':
                if (following == u'=') return two(TokenKind::LessOrEqual);
                if (following == u'>') return two(TokenKind::NotEqual);
                return make(TokenKind::Less, start);
            case u'>': return following == u'=' ? two(TokenKind::GreaterOrEqual) : make(TokenKind::Greater, start);
            case u'&':
                if (following == u'&') return two(TokenKind::And);
                break;
            case u'|':
                if (following == u'|') return two(TokenKind::Or);
                break;
            default: break;
        }
        fail("unexpected character", start);
    }

    std::u16string_view format_;
    std::size_t position_ = 0;
};

}  // namespace

bool isKeyword(std::u16string_view word, std::u16string_view keyword) noexcept {
    return word.size() == keyword.size() &&
           std::equal(word.begin(), word.end(), keyword.begin(), [](char16_t a, char16_t b) {
               return (a >= u'a' && a <= u'z' ? static_cast<char16_t>(a - (u'a' - u'A')) : a) == b;
           });
}

bool isReservedWord(std::u16string_view word) noexcept {
    return std::any_of(kReservedWords.begin(), kReservedWords.end(),
                       [word](std::u16string_view keyword) { return isKeyword(word, keyword); });
}

void raiseUnparsable(std::u16string_view format, std::string_view why, std::size_t offset) {
    const std::string where = offset >= format.size() ? "at the end" : "at offset " + std::to_string(offset);
    raiseUnparsable(format, std::string(why) + " " + where);
}

void raiseUnparsable(std::u16string_view format, std::string_view why) {
    Exception::raise(NSInvalidArgumentException, "Unable to parse the format string \"" + unicode::encodeUTF8(format) +
                                                     "\" (" + std::string(why) + ")");
}

std::vector<Token> tokenize(std::u16string_view format) { return Tokenizer(format).tokens(); }

}  // namespace ns::predicate
