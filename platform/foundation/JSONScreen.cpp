// The JSON screen: strings checked byte by byte, numbers measured, anything
// else passed to the parser as it is.
#include "platform/foundation/JSONScreen.hpp"

#include <string>

#include "platform/base/UTF8Validation.hpp"

namespace ns {

namespace {

Failure failAt(std::string_view what, std::size_t offset) {
    return fail(std::string(what) + " at byte " + std::to_string(offset));
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The code unit of the \u escape at text[at], or -1 when it has no four
// hexadecimal digits.
long escapedUnit(std::string_view text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    long unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        if (!isHexDigit(text[i])) return -1;
        unit = unit * 16 + (text[i] <= '9' ? text[i] - '0' : (text[i] | 0x20) - 'a' + 10);
    }
    return unit;
}

// The length of the \u escape at text[at], two of them for a surrogate
// pair, or 0 when it is none or a surrogate without its other half.
std::size_t escapeLength(std::string_view text, std::size_t at) {
    const long unit = escapedUnit(text, at);
    if (unit < 0 || (unit >= 0xDC00 && unit <= 0xDFFF)) return 0;
    if (unit < 0xD800 || unit > 0xDBFF) return 6;
    const long low = escapedUnit(text, at + 6);
    return low >= 0xDC00 && low <= 0xDFFF ? 12 : 0;
}

bool isNumberCharacter(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// Checks the string whose opening quote is at text[start]; answers the
// position after its closing quote.
Result<std::size_t> screenString(std::string_view text, std::size_t start) {
    std::size_t at = start + 1;
    while (at < text.size()) {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"') return at + 1;
        if (c < 0x20) return failAt("a control character in a string", at);
        if (c == '\\') {
            if (at + 1 >= text.size()) break;
            const char escaped = text[at + 1];
            if (escaped == 'u') {
                const std::size_t length = escapeLength(text, at);
                if (length == 0) return failAt("an invalid \\u escape in a string", at);
                at += length;
            } else if (std::string_view("\"\\/bfnrt").find(escaped) != std::string_view::npos) {
                at += 2;
            } else {
                return failAt("an invalid escape in a string", at);
            }
        } else if (c >= 0x80) {
            const std::size_t length = unicode::wellFormedSequenceLength(text, at);
            if (length == 0) return failAt("a string that is not UTF-8", at);
            at += length;
        } else {
            ++at;
        }
    }
    return failAt("a string without its closing quote", start);
}

}  // namespace

Result<void> screenJSON(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '"') {
            const auto end = screenString(text, at);
            if (!end) return end.failure();
            at = *end;
        } else if (isNumberCharacter(text[at])) {
            const std::size_t start = at;
            while (at < text.size() && isNumberCharacter(text[at])) ++at;
            if (at - start > kMaximumJSONNumberLength)
                return failAt("a number longer than " + std::to_string(kMaximumJSONNumberLength) + " characters",
                              start);
        } else {
            ++at;
        }
    }
    return Result<void>::success();
}

}  // namespace ns
