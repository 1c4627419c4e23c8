// Text made into a clickable link in the usual look: blue and underlined
// once, over the whole text.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class MutableAttributedString;
class URL;
}  // namespace ns

namespace basalt {

// A new attributed text of text with, over all of it and in this order, the
// link attribute holding url's absolute string, the foreground colour
// calibrated red 0, green 0, blue 1, alpha 1, and the underline style 1.
// Absent for absent text; an absent URL raises NSInvalidArgumentException,
// as the platform's attributes do for an absent value.
ns::Ref<ns::MutableAttributedString> hyperlinkWithURL(const ns::Ref<ns::String>& text, const ns::Ref<ns::URL>& url);

}  // namespace basalt
