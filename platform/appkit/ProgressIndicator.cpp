// Progress indicators.
#include "platform/appkit/ProgressIndicator.hpp"

#include <algorithm>

namespace ns {

void ProgressIndicator::setStyle(NSProgressIndicatorStyle style) {
    style_ = style;
    didChange();
}

void ProgressIndicator::setIndeterminate(bool indeterminate) {
    indeterminate_ = indeterminate;
    didChange();
}

void ProgressIndicator::setDoubleValue(double value) {
    // std::clamp needs a lower bound no greater than the upper one, hence the inner max: with a
    // minimum of 50 and a maximum of 20, every value becomes 50.
    value_ = std::clamp(value, minimum_, std::max(minimum_, maximum_));
    didChange();
}

void ProgressIndicator::setMinValue(double value) {
    minimum_ = value;
    // Setting the value again brings it into the new range and reports the change. The earlier
    // value is not remembered: raising the minimum to 30 turns 10 into 30, and lowering it again
    // leaves 30.
    setDoubleValue(value_);
}

void ProgressIndicator::setMaxValue(double value) {
    maximum_ = value;
    // As for the minimum: a value of 80 drops to 50 when the maximum becomes 50.
    setDoubleValue(value_);
}

void ProgressIndicator::startAnimation(const Ref<Object>&) {
    animating_ = true;
    didChange();
}

void ProgressIndicator::stopAnimation(const Ref<Object>&) {
    animating_ = false;
    didChange();
}

std::string_view ProgressIndicator::className() const { return "NSProgressIndicator"; }

}  // namespace ns
