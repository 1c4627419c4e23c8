// Percent-encoding of URL components by RFC 3986.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ns {
class CharacterSet;
}  // namespace ns

namespace ns::percent {

// The characters a component may hold as they are. FilePath is Path without
// ";", which the platform escapes in the paths of file URLs (older URL syntax
// read it as the start of parameters).
enum class Allowed { Path, FilePath, PathSegment, Query, Fragment, Host, User };

bool isUnreserved(char32_t c) noexcept;
bool isAllowed(char32_t c, Allowed component) noexcept;
// Encodes as UTF-8, then escapes every byte that component may not hold,
// with upper-case hexadecimal digits.
std::u16string encode(std::u16string_view text, Allowed component);
// The same for bytes that are already encoded, in whatever form.
std::u16string encodeBytes(std::string_view bytes, Allowed component);
// Absent when a "%" is not followed by two hexadecimal digits or the bytes are
// not well-formed UTF-8.
std::optional<std::u16string> decode(std::u16string_view text);
// The bytes text stands for, whatever they are: its UTF-8 form with every
// escape replaced by its byte. Absent when a "%" is not followed by two
// hexadecimal digits.
std::optional<std::string> decodeToBytes(std::u16string_view text);

// The platform's stringByAddingPercentEncodingWithAllowedCharacters: keeps
// each code point in allowed as it is and writes every other as its UTF-8
// bytes, each "%" and two upper-case hexadecimal digits. An unpaired
// surrogate is written as U+FFFD.
std::u16string encode(std::u16string_view text, const CharacterSet& allowed);
// The older escaping call with no characters spared and none added: escapes,
// as encode() does, every character that is not legal in a URL by RFC 2396
// (letters, digits and - _ . ! ~ * ' ( ) ; / ? : @ & = + $ ,), "%" included.
std::u16string escapeIllegalURLCharacters(std::u16string_view text);
// The older replacing call with no escapes left in place: each run of escape
// sequences is read as UTF-8 and replaced by its characters, while the units
// between runs stay as they are. Absent when a "%" is not followed by two
// hexadecimal digits or a run is not well-formed UTF-8.
std::optional<std::u16string> replaceEscapes(std::u16string_view text);

}  // namespace ns::percent
