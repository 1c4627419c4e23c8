// Quoting texts with backslash escapes.
#include "platform/foundation/QuotedText.hpp"

namespace ns::detail {

namespace {

// The two-character escape of c, or empty when c has none in this style.
std::u16string_view namedEscape(char16_t c, QuoteEscapes escapes) {
    switch (c) {
        case u'"': return u"\\\"";
        case u'\\': return u"\\\\";
        case u'\n': return u"\\n";
        case u'\r': return u"\\r";
        case u'\t': return u"\\t";
        default: break;
    }
    if (escapes == QuoteEscapes::Predicate) return c == u'\0' ? u"\\0" : u"";
    switch (c) {
        case u'\a': return u"\\a";
        case u'\b': return u"\\b";
        case u'\f': return u"\\f";
        case u'\v': return u"\\v";
        default: return u"";
    }
}

// Appends value as count digits of bitsPerDigit bits each: 3 for octal, 4
// for hexadecimal.
void appendDigits(std::u16string& out, unsigned value, int bitsPerDigit, int count) {
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    const unsigned mask = (1U << bitsPerDigit) - 1;
    for (int shift = (count - 1) * bitsPerDigit; shift >= 0; shift -= bitsPerDigit)
        out.push_back(kDigits[(value >> shift) & mask]);
}

}  // namespace

void appendQuotedText(std::u16string& out, std::u16string_view text, QuoteEscapes escapes) {
    const bool description = escapes == QuoteEscapes::Description;
    out.push_back(u'"');
    for (const char16_t c : text) {
        if (const auto named = namedEscape(c, escapes); !named.empty()) {
            out.append(named);
        } else if (description && c >= 0x80) {
            out.append(u"\\U");
            appendDigits(out, c, 4, 4);
        } else if (description && (c < 0x20 || c == 0x7F)) {
            out.push_back(u'\\');
            appendDigits(out, c, 3, 3);
        } else {
            out.push_back(c);
        }
    }
    out.push_back(u'"');
}

}  // namespace ns::detail
