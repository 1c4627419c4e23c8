// Modal alerts: a title line (the message text), a smaller text below it,
// a view of the caller's below that (the accessory), the alert's own check
// box if it shows one, and buttons in the order they were added, the first
// one the default. runModal shows the alert through the current presenter
// (AlertPresenter.hpp) and answers which button closed it; the controls
// then hold what the user set.
#pragma once

#include <vector>

#include "platform/appkit/ModalResponse.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

class Button;
class View;
class Window;

class Alert final : public Object {
    struct Passkey {
        explicit Passkey() = default;
    };

public:
    explicit Alert(Passkey) {}

    static Ref<Alert> alert();

    Ref<String> messageText() const { return messageText_; }
    void setMessageText(const Ref<String>& text);
    Ref<String> informativeText() const { return informativeText_; }
    void setInformativeText(const Ref<String>& text);
    // An absent title raises NSInvalidArgumentException.
    void addButtonWithTitle(const Ref<String>& title);
    const std::vector<Ref<String>>& buttonTitles() const { return buttons_; }

    // The view shown below the texts, in the alert's window; absent takes
    // it away.
    const Ref<View>& accessoryView() const noexcept { return accessoryView_; }
    void setAccessoryView(const Ref<View>& view);
    // The check box under everything, unchecked at first, titled "Do not
    // show this message again" unless its title is set.
    bool showsSuppressionButton() const noexcept { return showsSuppressionButton_; }
    void setShowsSuppressionButton(bool shows);
    const Ref<Button>& suppressionButton();
    // The panel the alert is shown in; its first responder has the keyboard
    // focus as the alert opens.
    const Ref<Window>& window();

    // Shows the alert and answers NSAlertFirstButtonReturn plus the index of
    // the button chosen. An alert without buttons shows one, "OK".
    NSModalResponse runModal() const;

    std::string_view className() const override;

private:
    Ref<String> messageText_;
    Ref<String> informativeText_;
    std::vector<Ref<String>> buttons_;
    Ref<View> accessoryView_;
    bool showsSuppressionButton_ = false;
    Ref<Button> suppressionButton_;
    Ref<Window> window_;
};

}  // namespace ns
