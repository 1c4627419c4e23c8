// Alerts handed to the current presenter.
#include "platform/appkit/Alert.hpp"

#include "platform/appkit/AlertPresenter.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

Ref<Alert> Alert::alert() { return std::make_shared<Alert>(Passkey()); }

void Alert::setMessageText(const Ref<String>& text) { messageText_ = text ? text : String::empty(); }

void Alert::setInformativeText(const Ref<String>& text) { informativeText_ = text ? text : String::empty(); }

void Alert::addButtonWithTitle(const Ref<String>& title) {
    if (!title) Exception::raise(NSInvalidArgumentException, "-[NSAlert addButtonWithTitle:]: title cannot be nil");
    buttons_.push_back(title);
}

NSModalResponse Alert::runModal() const {
    AlertContent content;
    if (messageText_) content.messageText = messageText_->units();
    if (informativeText_) content.informativeText = informativeText_->units();
    for (const auto& title : buttons_) content.buttons.push_back(title->units());
    if (content.buttons.empty()) content.buttons.emplace_back(u"OK");
    const auto chosen = AlertPresenter::current()->present(content);
    return NSAlertFirstButtonReturn + static_cast<NSModalResponse>(chosen);
}

std::string_view Alert::className() const { return "NSAlert"; }

}  // namespace ns
