// Colour wells.
#include "platform/appkit/ColorWell.hpp"

#include "platform/appkit/Color.hpp"

namespace ns {

ColorWell::ColorWell(Rect frame) : Control(frame), color_(Color::colorWithCalibratedRed(1, 1, 1, 1)) {}

void ColorWell::setColor(const Ref<Color>& color) {
    color_ = color;
    didChange();
}

std::string_view ColorWell::className() const { return "NSColorWell"; }

}  // namespace ns
