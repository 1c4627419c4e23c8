// Alerts handed to the current presenter.
#include "platform/appkit/Alert.hpp"

#include "platform/appkit/AlertPresenter.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

// The panel's size before its contents are laid out.
constexpr Rect kPanelRect = makeRect(0, 0, 420, 150);

}  // namespace

Ref<Alert> Alert::alert() { return std::make_shared<Alert>(Passkey()); }

void Alert::setMessageText(const Ref<String>& text) { messageText_ = text ? text : String::empty(); }

void Alert::setInformativeText(const Ref<String>& text) { informativeText_ = text ? text : String::empty(); }

void Alert::addButtonWithTitle(const Ref<String>& title) {
    if (!title) Exception::raise(NSInvalidArgumentException, "-[NSAlert addButtonWithTitle:]: title cannot be nil");
    buttons_.push_back(title);
}

void Alert::setAccessoryView(const Ref<View>& view) {
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = view;
    if (view) window()->contentView()->addSubview(view);
}

void Alert::setShowsSuppressionButton(bool shows) {
    showsSuppressionButton_ = shows;
    if (shows && !suppressionButton()->superview()) window()->contentView()->addSubview(suppressionButton_);
}

const Ref<Button>& Alert::suppressionButton() {
    if (!suppressionButton_) {
        suppressionButton_ = std::make_shared<Button>(Rect{});
        suppressionButton_->setButtonType(NSButtonTypeSwitch);
        suppressionButton_->setTitle(u"Do not show this message again"_s);
    }
    return suppressionButton_;
}

const Ref<Window>& Alert::window() {
    if (!window_) window_ = Window::withContentRect(kPanelRect, NSWindowStyleMaskTitled, NSBackingStoreBuffered, true);
    return window_;
}

NSModalResponse Alert::runModal() const {
    AlertContent content;
    if (messageText_) content.messageText = messageText_->units();
    if (informativeText_) content.informativeText = informativeText_->units();
    for (const auto& title : buttons_) content.buttons.push_back(title->units());
    if (content.buttons.empty()) content.buttons.emplace_back(u"OK");
    content.accessoryView = accessoryView_;
    if (showsSuppressionButton_) content.suppressionButton = suppressionButton_;
    if (window_) content.firstResponder = window_->firstResponder();
    const auto chosen = AlertPresenter::current()->present(content);
    return NSAlertFirstButtonReturn + static_cast<NSModalResponse>(chosen);
}

std::string_view Alert::className() const { return "NSAlert"; }

}  // namespace ns
