// Modal alerts: a title line (the message text), a smaller text below it,
// and buttons in the order they were added, the first one the default.
// runModal shows the alert through the current presenter (AlertPresenter.hpp)
// and answers which button closed it.
#pragma once

#include <vector>

#include "platform/foundation/Object.hpp"

namespace ns {

using NSModalResponse = long;
inline constexpr NSModalResponse NSAlertFirstButtonReturn = 1000;
inline constexpr NSModalResponse NSAlertSecondButtonReturn = 1001;
inline constexpr NSModalResponse NSAlertThirdButtonReturn = 1002;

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

    // Shows the alert and answers NSAlertFirstButtonReturn plus the index of
    // the button chosen. An alert without buttons shows one, "OK".
    NSModalResponse runModal() const;

    std::string_view className() const override;

private:
    Ref<String> messageText_;
    Ref<String> informativeText_;
    std::vector<Ref<String>> buttons_;
};

}  // namespace ns
