// UTF conversions through ICU's converters, which follow the Unicode
// standard's definition of well-formed UTF-8.
#include "platform/foundation/Unicode.hpp"

#include <climits>

#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace ns::unicode {

namespace {

std::optional<std::u16string> decode(std::string_view utf8, UChar32 substitute) {
    if (utf8.size() > INT32_MAX) return std::nullopt;
    std::u16string result(utf8.size(), u'\0');  // UTF-16 never needs more units than UTF-8 bytes
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(result.data(), static_cast<int32_t>(result.size()), &length, utf8.data(),
                         static_cast<int32_t>(utf8.size()), substitute, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;
    result.resize(static_cast<std::size_t>(length));
    return result;
}

}  // namespace

std::optional<std::u16string> decodeUTF8(std::string_view utf8) { return decode(utf8, U_SENTINEL); }

std::u16string decodeUTF8Lossy(std::string_view utf8) { return decode(utf8, 0xFFFD).value_or(std::u16string()); }

std::string encodeUTF8(std::u16string_view units) {
    std::string result;
    result.reserve(units.size());
    std::size_t i = 0;
    while (i < units.size()) {
        char32_t c = units[i++];
        if (U16_IS_LEAD(c) && i < units.size() && U16_IS_TRAIL(units[i])) {
            c = U16_GET_SUPPLEMENTARY(c, units[i]);
            ++i;
        } else if (U16_IS_SURROGATE(c)) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            result.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            result.push_back(static_cast<char>(0xC0 | (c >> 6)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            result.push_back(static_cast<char>(0xE0 | (c >> 12)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            result.push_back(static_cast<char>(0xF0 | (c >> 18)));
            result.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            result.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return result;
}

bool isWellFormed(std::u16string_view units) noexcept {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        if (!U16_IS_SURROGATE(c)) continue;
        if (!U16_IS_SURROGATE_LEAD(c) || i + 1 >= units.size() || !U16_IS_TRAIL(units[i + 1])) return false;
        ++i;
    }
    return true;
}

}  // namespace ns::unicode
