// The presenter for a user at a terminal: it writes the alert with numbered
// buttons and reads the choice back. Enter alone takes the default button,
// and so does the end of the input; anything else but a button's number
// asks again.
//
// The input is read through a source of the calling thread's run loop in
// the modal-panel mode, so the main queue keeps being served while the
// alert waits, as it is during the platform's modal runs.
#pragma once

#include <string>

#include "platform/appkit/AlertPresenter.hpp"

namespace ns {

class TerminalAlertPresenter final : public AlertPresenter {
public:
    // Reads from input and writes to output; both stay the caller's.
    TerminalAlertPresenter(int input, int output) : input_(input), output_(output) {}

    std::size_t present(const AlertContent& alert) override;

private:
    // The next line of input without its line end; false at the end of the
    // input.
    bool readLine(std::string& line);

    int input_;
    int output_;
    // Input read past the end of the last line, kept for the next one.
    std::string pending_;
    bool ended_ = false;
};

}  // namespace ns
