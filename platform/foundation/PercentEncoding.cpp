// Percent-encoding and decoding of URL components.
#include "platform/foundation/PercentEncoding.hpp"

#include <algorithm>

#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns::percent {

namespace {

bool isSubDelimiter(char32_t c) noexcept {
    switch (c) {
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=': return true;
        default: return false;
    }
}

int hexValue(char16_t c) noexcept {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

bool isLeadSurrogate(char16_t unit) noexcept { return (unit & 0xFC00) == 0xD800; }
bool isTrailSurrogate(char16_t unit) noexcept { return (unit & 0xFC00) == 0xDC00; }
char32_t combineSurrogates(char16_t lead, char16_t trail) noexcept {
    return 0x10000 + ((char32_t{lead} - 0xD800) << 10) + (char32_t{trail} - 0xDC00);
}

void appendEscapedBytes(std::u16string& out, std::u16string_view character) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    for (const unsigned char byte : unicode::encodeUTF8(character)) {
        out.push_back(u'%');
        out.push_back(kDigits[byte >> 4]);
        out.push_back(kDigits[byte & 0xF]);
    }
}

// Reads the run of escape sequences at the start of text; how many units it
// took go to consumed. Absent when a sequence is malformed or the bytes are
// not UTF-8.
std::optional<std::u16string> decodeEscapeRun(std::u16string_view text, std::size_t& consumed) {
    std::string bytes;
    std::size_t i = 0;
    while (i < text.size() && text[i] == u'%') {
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 3;
    }
    consumed = i;
    return unicode::decodeUTF8(bytes);
}

const CharacterSet& legalURLCharacters() {
    static const Ref<CharacterSet> set = CharacterSet::characterSetWithCharactersInString(
        u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.!~*'();/?:@&=+$,");
    return *set;
}

}  // namespace

bool isUnreserved(char32_t c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isAllowed(char32_t c, Allowed component) noexcept {
    if (component == Allowed::FilePath && c == ';') return false;
    if (isUnreserved(c) || isSubDelimiter(c)) return true;
    switch (component) {
        case Allowed::Path:
        case Allowed::FilePath: return c == ':' || c == '@' || c == '/';
        case Allowed::PathSegment: return c == ':' || c == '@';
        case Allowed::Query:
        case Allowed::Fragment: return c == ':' || c == '@' || c == '/' || c == '?';
        case Allowed::Host: return c == ':' || c == '[' || c == ']';
        case Allowed::User: return false;
    }
    return false;
}

std::u16string encode(std::u16string_view text, Allowed component) {
    return encodeBytes(unicode::encodeUTF8(text), component);
}

std::u16string encodeBytes(std::string_view bytes, Allowed component) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(bytes.size());
    for (const unsigned char byte : bytes) {
        if (byte < 0x80 && isAllowed(byte, component)) {
            out.push_back(byte);
        } else {
            out.push_back(u'%');
            out.push_back(kDigits[byte >> 4]);
            out.push_back(kDigits[byte & 0xF]);
        }
    }
    return out;
}

std::optional<std::u16string> decode(std::u16string_view text) {
    if (text.find(u'%') == std::u16string_view::npos) return std::u16string(text);
    const auto bytes = decodeToBytes(text);
    if (!bytes) return std::nullopt;
    return unicode::decodeUTF8(*bytes);
}

std::optional<std::string> decodeToBytes(std::u16string_view text) {
    std::string bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto escape = text.find(u'%', i);
        if (escape == std::u16string_view::npos) {
            bytes += unicode::encodeUTF8(text.substr(i));
            break;
        }
        bytes += unicode::encodeUTF8(text.substr(i, escape - i));
        if (escape + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[escape + 1]), low = hexValue(text[escape + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes.push_back(static_cast<char>(high * 16 + low));
        i = escape + 3;
    }
    return bytes;
}

std::u16string encode(std::u16string_view text, const CharacterSet& allowed) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char16_t unit = text[i];
        const bool pair = isLeadSurrogate(unit) && i + 1 < text.size() && isTrailSurrogate(text[i + 1]);
        const std::size_t width = pair ? 2 : 1;
        const char32_t codePoint = pair ? combineSurrogates(unit, text[i + 1]) : char32_t{unit};
        // A lone surrogate has no UTF-8 form and is never kept, whatever allowed holds.
        const bool loneSurrogate = !pair && (isLeadSurrogate(unit) || isTrailSurrogate(unit));
        if (!loneSurrogate && allowed.characterIsMember(codePoint))
            out.append(text.substr(i, width));
        else
            appendEscapedBytes(out, text.substr(i, width));
        i += width;
    }
    return out;
}

std::u16string escapeIllegalURLCharacters(std::u16string_view text) { return encode(text, legalURLCharacters()); }

std::optional<std::u16string> replaceEscapes(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t escape = std::min(text.find(u'%', i), text.size());
        out.append(text.substr(i, escape - i));
        if (escape == text.size()) break;
        std::size_t consumed = 0;
        auto characters = decodeEscapeRun(text.substr(escape), consumed);
        if (!characters) return std::nullopt;
        out.append(*characters);
        i = escape + consumed;
    }
    return out;
}

}  // namespace ns::percent
