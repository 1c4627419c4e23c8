// Controls, and the sending of their actions.
#include "platform/appkit/Control.hpp"

#include "platform/appkit/Font.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

Control::Control(Rect frame)
    : View(frame, 0), value_(String::empty()), font_(Font::systemFontOfSize(Font::systemFontSize())) {}

void Control::setStringValue(const Ref<String>& value) {
    value_ = value ? cast<String>(value->copy()) : String::empty();
    didChange();
}

void Control::setFont(const Ref<Font>& font) {
    font_ = font;
    didChange();
}

void Control::setAlignment(NSTextAlignment alignment) {
    alignment_ = alignment;
    didChange();
}

void Control::setEnabled(bool enabled) {
    enabled_ = enabled;
    didChange();
}

bool Control::sendAction(const Action& action, const Ref<Object>& target) {
    if (!action || !target) return false;
    return action.perform(*target, self());
}

void Control::performClick(const Ref<Object>&) {
    if (enabled_) sendAction(action_, target());
}

std::string_view Control::className() const { return "NSControl"; }

}  // namespace ns
