// Buttons: push buttons, check boxes (the switch type) and radio buttons,
// with a title and an on/off state. A click turns a check box over, turns a
// radio button on, and leaves a push button's state alone, then sends the
// action.
#pragma once

#include "platform/appkit/Control.hpp"

namespace ns {

enum NSButtonType : unsigned long {
    NSButtonTypeMomentaryLight = 0,
    NSButtonTypePushOnPushOff = 1,
    NSButtonTypeToggle = 2,
    NSButtonTypeSwitch = 3,
    NSButtonTypeRadio = 4,
    NSButtonTypeMomentaryChange = 5,
    NSButtonTypeOnOff = 6,
    NSButtonTypeMomentaryPushIn = 7,
};

using NSControlStateValue = long;
inline constexpr NSControlStateValue NSControlStateValueMixed = -1;
inline constexpr NSControlStateValue NSControlStateValueOff = 0;
inline constexpr NSControlStateValue NSControlStateValueOn = 1;

// The state a click gives a button of type that was in state.
NSControlStateValue stateAfterClick(NSButtonType type, NSControlStateValue state);

class Button : public Control {
public:
    // A momentary push button titled "Button", off.
    explicit Button(Rect frame);

    Ref<String> title() const { return stringValue(); }
    void setTitle(const Ref<String>& title) { setStringValue(title); }
    NSButtonType buttonType() const noexcept { return type_; }
    void setButtonType(NSButtonType type);
    NSControlStateValue state() const noexcept { return state_; }
    void setState(NSControlStateValue state);

    void performClick(const Ref<Object>& sender) override;

    std::string_view className() const override;

private:
    NSButtonType type_ = NSButtonTypeMomentaryPushIn;
    NSControlStateValue state_ = NSControlStateValueOff;
};

}  // namespace ns
