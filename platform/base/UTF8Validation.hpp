// Well-formed UTF-8 as the Unicode standard defines it (RFC 3629): no
// overlong forms, no surrogates, nothing above U+10FFFF. For the screens
// that check outside text before a parser reads it.
#pragma once

#include <cstddef>
#include <string_view>

namespace ns::unicode {

bool isWellFormedUTF8(std::string_view text);
// The length of the well-formed sequence that begins at text[at], or 0 when
// none does there. ASCII bytes are sequences of length 1.
std::size_t wellFormedSequenceLength(std::string_view text, std::size_t at);

}  // namespace ns::unicode
