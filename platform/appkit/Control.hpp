// Controls: views that hold a value, show text in a font, and send an action
// to a target when a user activates them.
#pragma once

#include <memory>

#include "platform/appkit/Action.hpp"
#include "platform/appkit/View.hpp"

namespace ns {

class Font;

enum NSTextAlignment : long {
    NSTextAlignmentLeft = 0,
    NSTextAlignmentRight = 1,
    NSTextAlignmentCenter = 2,
    NSTextAlignmentJustified = 3,
    NSTextAlignmentNatural = 4,
};

class Control : public View {
public:
    // Text in the system font of 13 points, naturally aligned; tag 0.
    explicit Control(Rect frame);

    Ref<String> stringValue() const { return value_; }
    // Absent reads as the empty text.
    virtual void setStringValue(const Ref<String>& value);

    const Ref<Font>& font() const noexcept { return font_; }
    void setFont(const Ref<Font>& font);
    NSTextAlignment alignment() const noexcept { return alignment_; }
    void setAlignment(NSTextAlignment alignment);
    bool isEnabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled);

    // The target is not kept: whoever sets it keeps it alive.
    Ref<Object> target() const { return target_.lock(); }
    void setTarget(const Ref<Object>& target) { target_ = target; }
    const Action& action() const noexcept { return action_; }
    void setAction(Action action) { action_ = std::move(action); }

    // Sends action to target with this control as sender; false when there
    // is no action or target, or the target has no such method.
    bool sendAction(const Action& action, const Ref<Object>& target);
    // What a user's click does: the control takes the value a click gives
    // it (Button.hpp), then sends its action to its target. Disabled
    // controls do nothing.
    virtual void performClick(const Ref<Object>& sender);

    bool acceptsFirstResponder() const override { return enabled_; }
    std::string_view className() const override;

private:
    Ref<String> value_;
    Ref<Font> font_;
    NSTextAlignment alignment_ = NSTextAlignmentNatural;
    bool enabled_ = true;
    std::weak_ptr<Object> target_;
    Action action_;
};

}  // namespace ns
