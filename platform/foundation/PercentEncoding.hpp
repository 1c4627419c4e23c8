// Percent-encoding of URL components by RFC 3986.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ns::percent {

// The characters a component may hold as they are.
enum class Allowed { Path, PathSegment, Query, Fragment, Host, User };

bool isUnreserved(char32_t c) noexcept;
bool isAllowed(char32_t c, Allowed component) noexcept;
// Encodes as UTF-8, then escapes every byte that component may not hold,
// with upper-case hexadecimal digits.
std::u16string encode(std::u16string_view text, Allowed component);
// Absent when a "%" is not followed by two hexadecimal digits or the bytes are
// not well-formed UTF-8.
std::optional<std::u16string> decode(std::u16string_view text);

}  // namespace ns::percent
