// Cutting text into pieces: at every occurrence of a separator, at every
// white-space character (words) and at every line-end character (lines).
// Each piece is a new unchangeable text; the result is an unchangeable list.
//
// Nothing is merged or dropped: adjacent separators give an empty piece
// between them, so a carriage return and line feed give an empty line, and
// the empty text gives one empty piece. An absent receiver gives absent.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
}  // namespace ns

namespace basalt {

// The pieces between occurrences of separator, left to right without
// overlap. A text without the separator gives one piece, itself; so does an
// empty or absent separator.
ns::Ref<ns::Array> split(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& separator);
// Cut at each space or tab (Unicode Zs and U+0009); line ends do not cut.
ns::Ref<ns::Array> words(const ns::Ref<ns::String>& text);
// Cut at each line-end character: U+000A to U+000D, U+0085, U+2028, U+2029.
ns::Ref<ns::Array> lines(const ns::Ref<ns::String>& text);

}  // namespace basalt
