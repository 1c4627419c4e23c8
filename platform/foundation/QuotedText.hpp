// Text in double quotes with backslash escapes, as descriptions and
// predicate formats print texts.
#pragma once

#include <string>
#include <string_view>

namespace ns::detail {

// Appends text quoted, with '"', '\', line feed, carriage return, tab and
// U+0000 escaped.
void appendQuotedText(std::u16string& out, std::u16string_view text);

}  // namespace ns::detail
