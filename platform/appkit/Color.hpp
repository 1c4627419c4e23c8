// Colours in the calibrated RGB colour space, components from 0 to 1.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Color final : public Object {
public:
    Color(double red, double green, double blue, double alpha) : red_(red), green_(green), blue_(blue), alpha_(alpha) {}

    static Ref<Color> colorWithCalibratedRed(double red, double green, double blue, double alpha);

    double redComponent() const noexcept { return red_; }
    double greenComponent() const noexcept { return green_; }
    double blueComponent() const noexcept { return blue_; }
    double alphaComponent() const noexcept { return alpha_; }

    std::string_view className() const override;
    // "NSCalibratedRGBColorSpace 1 0 0 1"
    Ref<String> description() const override;
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;

private:
    double red_, green_, blue_, alpha_;
};

}  // namespace ns
