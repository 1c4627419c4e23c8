// Text fields that fit their text by their font's size, measured on the
// text system's engine.
#include "Basalt/AppKit+Halvern/FontFitting.hpp"

#include <algorithm>
#include <cmath>

#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/appkit/StringDrawing.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

// The smallest size tried: a font of no points has no room to give.
constexpr double kLeastPoints = 1;

}  // namespace

void adjustFontSize(const ns::Ref<ns::TextField>& field) {
    if (!field || !field->font()) return;
    const double available = field->frame().size.width;
    const auto name = field->font()->fontName();
    double size = std::max(std::trunc(field->font()->pointSize()), kLeastPoints);
    ns::Ref<ns::Font> fitting;
    for (;; size -= 1) {
        fitting = ns::Font::fontWithName(name, size);
        if (!fitting) return;
        const auto attributes =
            ns::Dictionary::withEntries({{ns::String::withUnits(ns::NSFontAttributeName), fitting}});
        if (ns::sizeWithAttributes(field->stringValue(), attributes).width <= available || size <= kLeastPoints) break;
    }
    field->setFont(fitting);
}

}  // namespace basalt
