// Measuring text as it is drawn on one line, by the text layout engine.
#pragma once

#include "platform/foundation/Geometry.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

class Dictionary;

// The room text takes drawn on lines of unlimited width (only its own line
// ends break) in the font of attributes' NSFontAttributeName, or the
// 12-point system font without one. Empty or absent text takes none, and so
// does any text when the engine cannot run.
Size sizeWithAttributes(const Ref<String>& text, const Ref<Dictionary>& attributes);

}  // namespace ns
