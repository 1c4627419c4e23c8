// Colour wells: a control that holds a colour a user can pick.
#pragma once

#include "platform/appkit/Control.hpp"

namespace ns {

class Color;

class ColorWell final : public Control {
public:
    // Opaque white at first.
    explicit ColorWell(Rect frame);

    const Ref<Color>& color() const noexcept { return color_; }
    void setColor(const Ref<Color>& color);

    std::string_view className() const override;

private:
    Ref<Color> color_;
};

}  // namespace ns
