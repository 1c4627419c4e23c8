// The escapes of the line-based output forms.
#include "tools/finder/Escaping.hpp"

#include "platform/foundation/FileSystemNames.hpp"
#include "platform/foundation/Unicode.hpp"

namespace pelloray::finder {

namespace {

void appendHex(std::string& out, unsigned char byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
}

// Appends the escape of an ASCII byte that needs one; false for the others.
bool appendASCIIEscape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '\\': out += "\\\\"; return true;
        case '\t': out += "\\t"; return true;
        case '\n': out += "\\n"; return true;
        case '\r': out += "\\r"; return true;
        default: break;
    }
    if (byte >= 0x20 && byte != 0x7F) return false;
    appendHex(out, byte);
    return true;
}

}  // namespace

std::string escapedForLine(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        if (!appendASCIIEscape(out, static_cast<unsigned char>(c))) out += c;
    return out;
}

std::string escapedForReading(std::string_view bytes) {
    // Bytes that are not UTF-8 come back as lone U+DC80 to U+DCFF.
    const std::u16string units = ns::unicode::decodeFileSystemBytes(bytes);
    const std::u16string_view text(units);
    std::string out;
    out.reserve(bytes.size());
    std::size_t kept = 0;  // the start of the units written as they are
    const auto keepUpTo = [&](std::size_t end) { out += ns::unicode::encodeUTF8(text.substr(kept, end - kept)); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            ++i;  // a pair: a character beyond U+FFFF
            continue;
        }
        const bool notUTF8 = unit >= 0xDC80 && unit <= 0xDCFF;
        const bool c1Control = unit >= 0x80 && unit <= 0x9F;
        const bool asciiEscape = unit < 0x80 && (unit < 0x20 || unit == 0x7F || unit == u'\\');
        if (!notUTF8 && !c1Control && !asciiEscape) continue;
        keepUpTo(i);
        kept = i + 1;
        if (notUTF8) {
            appendHex(out, static_cast<unsigned char>(unit - 0xDC00));
        } else if (c1Control) {
            appendHex(out, 0xC2);
            appendHex(out, static_cast<unsigned char>(unit));
        } else {
            appendASCIIEscape(out, static_cast<unsigned char>(unit));
        }
    }
    keepUpTo(text.size());
    return out;
}

}  // namespace pelloray::finder
