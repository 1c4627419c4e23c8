// The presenter for a process nobody can be asked in: it writes each alert
// to a stream (standard error by default) and answers its default button at
// once, leaving its controls as they start; and it writes a line for each
// window shown, and again whenever that line changes.
#pragma once

#include <map>
#include <string>

#include "platform/appkit/AlertPresenter.hpp"

namespace ns {

class StandardErrorAlertPresenter final : public AlertPresenter {
public:
    explicit StandardErrorAlertPresenter(int output) : output_(output) {}

    // Writes the alert, then "Answered: 1. <default button> (nobody to
    // ask)", and answers 0.
    std::size_t present(const AlertContent& alert) override;

    // The window's texts in one line (ViewText.hpp), when it differs from
    // the line last written for it.
    void showWindow(const Ref<Window>& window) override;
    void updateWindow(const Ref<Window>& window) override;
    void hideWindow(const Ref<Window>& window) override;

private:
    int output_;
    std::map<const Window*, std::string> lines_;  // of the windows shown
};

}  // namespace ns
