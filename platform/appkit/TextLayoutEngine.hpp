// The engine under the text system: Pango over fontconfig, at 72 dots per
// inch with unhinted metrics, so sizes come out in fractional points as the
// platform's do. Each thread that lays out text has a context of its own.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/appkit/Font.hpp"
#include "platform/base/Result.hpp"
#include "platform/foundation/Geometry.hpp"

namespace ns::detail {

// length UTF-16 units of text in font.
struct FontRun {
    std::size_t length;
    Ref<Font> font;
};

struct LaidOutText {
    Size used;               // the room the lines take
    std::size_t glyphCount;  // what the lines hold
};

// Lays text out in the fonts of runs (which cover it whole, in order),
// breaking lines between words at width, and inside a word only when it is
// wider than the line; explicit line ends always break. A width that is
// infinite, or too wide for the engine, never breaks. An empty text lays
// out no line; a text that ends in a line end lays out one more, empty, in
// its last font. Fails when the engine cannot be started.
Result<LaidOutText> layOutText(std::u16string_view text, const std::vector<FontRun>& runs, double width);

}  // namespace ns::detail
