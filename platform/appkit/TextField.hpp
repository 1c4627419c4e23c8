// Text fields: one line of text that a user can edit, or a label when it is
// neither editable nor selectable; and the secure form, which masks what is
// typed.
//
// What a user types is an edit in progress until it is committed (Return,
// or the program calling validateEditing); stringValue is the committed
// text.
#pragma once

#include "platform/appkit/Control.hpp"

namespace ns {

class TextField : public Control {
public:
    // Editable, selectable, bezeled and drawing its background.
    explicit TextField(Rect frame) : Control(frame) {}

    bool isEditable() const noexcept { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const noexcept { return selectable_; }
    void setSelectable(bool selectable);
    bool isBezeled() const noexcept { return bezeled_; }
    void setBezeled(bool bezeled);
    bool drawsBackground() const noexcept { return drawsBackground_; }
    void setDrawsBackground(bool draws);

    // Setting the value ends any edit in progress.
    void setStringValue(const Ref<String>& value) override;

    // A user types text into the field in place of what it shows; it stays
    // an edit in progress until committed.
    void typeText(const Ref<String>& text) { editedText_ = text; }
    // The edit in progress, or absent.
    const Ref<String>& editedText() const noexcept { return editedText_; }
    // Commits the edit in progress: its text becomes the value.
    void validateEditing();
    // Return: commits, then sends the action.
    void performClick(const Ref<Object>& sender) override;

    bool acceptsFirstResponder() const override { return isEnabled() && (editable_ || selectable_); }
    std::string_view className() const override;

private:
    bool editable_ = true;
    bool selectable_ = true;
    bool bezeled_ = true;
    bool drawsBackground_ = true;
    Ref<String> editedText_;
};

class SecureTextField final : public TextField {
public:
    explicit SecureTextField(Rect frame) : TextField(frame) {}

    std::string_view className() const override;
};

}  // namespace ns
