// A screen for JSON text from outside, run before the parser sees it. The
// parser puts the whole token it failed on into its error message, and
// reads a number of any length into one buffer before it judges it, so a
// gigabyte of digits, or a huge string with one bad byte at its end, would
// cost several times its size in copies. The screen walks the text once,
// with no recursion and no allocation, and refuses every string that is not
// well-formed (unterminated, a control character, a bad escape or lone
// surrogate, bytes that are not UTF-8) and every number longer than kMaximumJSONNumberLength, so
// that the parser is left only with errors whose tokens are short.
#pragma once

#include <string_view>

#include "platform/base/Result.hpp"
#include "platform/foundation/JSONSerialization.hpp"

namespace ns {

// Success when every string of text is well-formed and every number within
// the limit; otherwise what is wrong, and at which byte.
Result<void> screenJSON(std::string_view text);

}  // namespace ns
