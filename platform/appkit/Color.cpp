// Calibrated RGB colours.
#include "platform/appkit/Color.hpp"

#include <functional>
#include <string>

#include "platform/foundation/DecimalText.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

Ref<Color> Color::colorWithCalibratedRed(double red, double green, double blue, double alpha) {
    return std::make_shared<Color>(red, green, blue, alpha);
}

std::string_view Color::className() const { return "NSColor"; }

Ref<String> Color::description() const {
    return String::withUTF8Lossy("NSCalibratedRGBColorSpace " + shortestDecimalText(red_) + " " +
                                 shortestDecimalText(green_) + " " + shortestDecimalText(blue_) + " " +
                                 shortestDecimalText(alpha_));
}

bool Color::isEqual(const Object& other) const {
    const auto* color = dynamic_cast<const Color*>(&other);
    return color && color->red_ == red_ && color->green_ == green_ && color->blue_ == blue_ && color->alpha_ == alpha_;
}

std::size_t Color::hash() const { return std::hash<double>{}(red_ + 2 * green_ + 4 * blue_ + 8 * alpha_); }

}  // namespace ns
