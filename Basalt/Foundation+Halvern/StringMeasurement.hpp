// How much room a text needs laid out in a font and wrapped at a width, on
// the platform's text system: lines break between words at the width, and
// inside a word only when it is wider than a line; the height is not
// limited.
#pragma once

#include "platform/foundation/Geometry.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {
class Font;
}  // namespace ns

namespace basalt {

// The width and height of the rectangle the laid-out text occupies; zero
// for absent or empty text, and when the text system cannot lay out. The
// width is at most maxWidth unless a single character is wider. An absent
// font raises NSInvalidArgumentException, as the platform's attribute
// dictionary does.
ns::Size sizeUsingFont(const ns::Ref<ns::String>& text, const ns::Ref<ns::Font>& font, double maxWidth);

}  // namespace basalt
