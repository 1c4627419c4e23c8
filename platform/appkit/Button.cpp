// Buttons and what a click does to their state.
#include "platform/appkit/Button.hpp"

#include "platform/foundation/String.hpp"

namespace ns {

NSControlStateValue stateAfterClick(NSButtonType type, NSControlStateValue state) {
    switch (type) {
        case NSButtonTypeSwitch:
        case NSButtonTypePushOnPushOff:
        case NSButtonTypeToggle:
        case NSButtonTypeOnOff: return state == NSControlStateValueOn ? NSControlStateValueOff : NSControlStateValueOn;
        case NSButtonTypeRadio: return NSControlStateValueOn;
        case NSButtonTypeMomentaryLight:
        case NSButtonTypeMomentaryChange:
        case NSButtonTypeMomentaryPushIn: break;
    }
    return state;
}

Button::Button(Rect frame) : Control(frame) { Control::setStringValue(u"Button"_s); }

void Button::setButtonType(NSButtonType type) {
    type_ = type;
    didChange();
}

void Button::setState(NSControlStateValue state) {
    state_ = state;
    didChange();
}

void Button::performClick(const Ref<Object>& sender) {
    if (!isEnabled()) return;
    setState(stateAfterClick(type_, state_));
    Control::performClick(sender);
}

std::string_view Button::className() const { return "NSButton"; }

}  // namespace ns
