// Shrinking a text field's font until its text fits the field's width on
// one line.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class TextField;
}  // namespace ns

namespace basalt {

// Sets the field's font to its face at the largest whole point size, not
// above the whole part of its present size, at which the field's text is no
// wider than the field's frame; 1 point at the least. A text that fits keeps
// the face and gets the whole part of its size. A face that cannot be had
// at another size leaves the font as it is.
void adjustFontSize(const ns::Ref<ns::TextField>& field);

}  // namespace basalt
