// Progress indicators: a bar (or a spinner) that shows a value between a
// least and a greatest one, or, when indeterminate, only that work goes on,
// animated while it is started.
#pragma once

#include "platform/appkit/View.hpp"

namespace ns {

enum NSProgressIndicatorStyle : unsigned long {
    NSProgressIndicatorStyleBar = 0,
    NSProgressIndicatorStyleSpinning = 1,
};

class ProgressIndicator final : public View {
public:
    // An indeterminate bar from 0 to 100, not animated.
    explicit ProgressIndicator(Rect frame) : View(frame) {}

    NSProgressIndicatorStyle style() const noexcept { return style_; }
    void setStyle(NSProgressIndicatorStyle style);
    bool isIndeterminate() const noexcept { return indeterminate_; }
    void setIndeterminate(bool indeterminate);
    double doubleValue() const noexcept { return value_; }
    // Kept between the least and the greatest value.
    void setDoubleValue(double value);
    double minValue() const noexcept { return minimum_; }
    void setMinValue(double value);
    double maxValue() const noexcept { return maximum_; }
    void setMaxValue(double value);

    void startAnimation(const Ref<Object>& sender);
    void stopAnimation(const Ref<Object>& sender);
    bool isAnimating() const noexcept { return animating_; }

    std::string_view className() const override;

private:
    NSProgressIndicatorStyle style_ = NSProgressIndicatorStyleBar;
    bool indeterminate_ = true;
    double value_ = 0;
    double minimum_ = 0;
    double maximum_ = 100;
    bool animating_ = false;
};

}  // namespace ns
