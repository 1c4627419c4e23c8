// The strings-file parser: one pass over the decoded text, no recursion, so
// any input ends in time proportional to its length.
#include "platform/foundation/StringsTable.hpp"

#include <optional>
#include <string>

#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

std::optional<std::u16string> decodedUTF16(std::string_view bytes, bool bigEndian) {
    if (bytes.size() % 2 != 0) return std::nullopt;
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto first = static_cast<unsigned char>(bytes[2 * i]),
                   second = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return units;
}

std::optional<std::u16string> decodedText(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xFE")) return decodedUTF16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return decodedUTF16(bytes.substr(2), true);
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const auto text = String::withUTF8(bytes);
    if (!text) return std::nullopt;
    return text->units();
}

bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; }

bool isUnquotedCharacter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           std::u16string_view(u"_$+/:.-").find(c) != std::u16string_view::npos;
}

int hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

class Parser {
public:
    explicit Parser(std::u16string_view text) : text_(text) {}

    Ref<Dictionary> table() {
        const auto entries = MutableDictionary::dictionary();
        for (;;) {
            if (!skipSpaceAndComments()) return nullptr;
            if (atEnd()) break;
            auto key = readText();
            if (!key || !skipSpaceAndComments() || atEnd()) return nullptr;
            std::optional<std::u16string> value;
            if (text_[position_] == u'=') {
                ++position_;
                if (!skipSpaceAndComments() || !(value = readText()) || !skipSpaceAndComments() || atEnd())
                    return nullptr;
            }
            if (text_[position_] != u';') return nullptr;
            ++position_;
            const auto keyText = String::withUnits(std::move(*key));
            entries->setObject(value ? String::withUnits(std::move(*value)) : keyText, keyText);
        }
        return std::static_pointer_cast<Dictionary>(entries->copy());
    }

private:
    bool atEnd() const { return position_ >= text_.size(); }
    bool startsWith(std::u16string_view prefix) const { return text_.substr(position_).starts_with(prefix); }

    // False at a comment that never ends.
    bool skipSpaceAndComments() {
        for (;;) {
            while (!atEnd() && isSpace(text_[position_])) ++position_;
            if (startsWith(u"//")) {
                const auto end = text_.find(u'\n', position_);
                position_ = end == std::u16string_view::npos ? text_.size() : end + 1;
            } else if (startsWith(u"/*")) {
                const auto end = text_.find(u"*/", position_ + 2);
                if (end == std::u16string_view::npos) return false;
                position_ = end + 2;
            } else {
                return true;
            }
        }
    }

    std::optional<std::u16string> readText() {
        if (atEnd()) return std::nullopt;
        return text_[position_] == u'"' ? readQuoted() : readUnquoted();
    }

    std::optional<std::u16string> readUnquoted() {
        const std::size_t start = position_;
        // A "/" that opens a comment ends the text, as white space would.
        while (!atEnd() && isUnquotedCharacter(text_[position_]) && !startsWith(u"//") && !startsWith(u"/*"))
            ++position_;
        if (position_ == start) return std::nullopt;
        return std::u16string(text_.substr(start, position_ - start));
    }

    std::optional<std::u16string> readQuoted() {
        std::u16string out;
        ++position_;  // the opening quote
        while (!atEnd()) {
            const char16_t c = text_[position_++];
            if (c == u'"') return out;
            if (c != u'\\') {
                out.push_back(c);
                continue;
            }
            if (atEnd()) return std::nullopt;
            out.push_back(readEscape());
        }
        return std::nullopt;  // no closing quote
    }

    // The character after a backslash, with the digits that belong to it.
    char16_t readEscape() {
        const char16_t c = text_[position_++];
        switch (c) {
            case u'a': return u'\a';
            case u'b': return u'\b';
            case u'f': return u'\f';
            case u'n': return u'\n';
            case u'r': return u'\r';
            case u't': return u'\t';
            case u'v': return u'\v';
            case u'U':
            case u'u': {
                // Without a digit after it, \U is just the letter.
                const auto start = position_;
                const char16_t value = readDigits(16, 4, 0);
                return position_ == start ? c : value;
            }
            default: break;
        }
        if (c >= u'0' && c <= u'7') return readDigits(8, 2, static_cast<unsigned>(c - u'0'));
        return c;  // \" \\ \' and any other character stand for themselves
    }

    char16_t readDigits(unsigned base, int most, unsigned value) {
        for (int read = 0; read < most && !atEnd(); ++read) {
            const int digit = hexDigitValue(text_[position_]);
            if (digit < 0 || static_cast<unsigned>(digit) >= base) break;
            value = value * base + static_cast<unsigned>(digit);
            ++position_;
        }
        return static_cast<char16_t>(value);
    }

    std::u16string_view text_;
    std::size_t position_ = 0;
};

}  // namespace

Ref<Dictionary> stringsTableWithText(std::u16string_view text) { return Parser(text).table(); }

Ref<Dictionary> stringsTableWithData(const Ref<Data>& data) {
    if (!data) return nullptr;
    const auto text = decodedText(data->view());
    return text ? stringsTableWithText(*text) : nullptr;
}

}  // namespace ns
