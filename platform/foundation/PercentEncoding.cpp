// Percent-encoding and decoding of URL components.
#include "platform/foundation/PercentEncoding.hpp"

#include "platform/foundation/Unicode.hpp"

namespace ns::percent {

namespace {

bool isSubDelimiter(char32_t c) noexcept {
    switch (c) {
        case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
            return true;
        default:
            return false;
    }
}

int hexValue(char16_t c) noexcept {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

}  // namespace

bool isUnreserved(char32_t c) noexcept {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

bool isAllowed(char32_t c, Allowed component) noexcept {
    if (isUnreserved(c) || isSubDelimiter(c)) return true;
    switch (component) {
        case Allowed::Path: return c == ':' || c == '@' || c == '/';
        case Allowed::PathSegment: return c == ':' || c == '@';
        case Allowed::Query:
        case Allowed::Fragment: return c == ':' || c == '@' || c == '/' || c == '?';
        case Allowed::Host: return c == ':' || c == '[' || c == ']';
        case Allowed::User: return false;
    }
    return false;
}

std::u16string encode(std::u16string_view text, Allowed component) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string out;
    out.reserve(text.size());
    for (const unsigned char byte : unicode::encodeUTF8(text)) {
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
    return unicode::decodeUTF8(bytes);
}

}  // namespace ns::percent
