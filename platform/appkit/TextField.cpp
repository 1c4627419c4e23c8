// Text fields and their edits in progress.
#include "platform/appkit/TextField.hpp"

#include "platform/foundation/String.hpp"

namespace ns {

void TextField::setEditable(bool editable) {
    editable_ = editable;
    didChange();
}

void TextField::setSelectable(bool selectable) {
    selectable_ = selectable;
    didChange();
}

void TextField::setBezeled(bool bezeled) {
    bezeled_ = bezeled;
    didChange();
}

void TextField::setDrawsBackground(bool draws) {
    drawsBackground_ = draws;
    didChange();
}

void TextField::setStringValue(const Ref<String>& value) {
    editedText_ = nullptr;
    Control::setStringValue(value);
}

void TextField::validateEditing() {
    if (auto committed = std::move(editedText_)) setStringValue(committed);
}

void TextField::performClick(const Ref<Object>& sender) {
    validateEditing();
    Control::performClick(sender);
}

std::string_view TextField::className() const { return "NSTextField"; }

std::string_view SecureTextField::className() const { return "NSSecureTextField"; }

}  // namespace ns
