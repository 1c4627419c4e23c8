// The presenter for a user at a terminal: it writes the alert with its
// controls and numbered buttons, asks for the value of each control and
// then for the button. Enter alone keeps a control as it is and takes the
// default button, and so does the end of the input; an answer that does not
// fit asks again. A secret text is read without echo.
//
// A sheet is shown as one live line of its texts, rewritten in place as it
// changes, with a turning bar while it shows work without an end; another
// window is written out once when it is shown and noted when it is hidden.
//
// The input is read through a source of the calling thread's run loop in
// the modal-panel mode, so the main queue keeps being served while the
// alert waits, as it is during the platform's modal runs.
//
// The application's main menu is written out with its commands; while the
// main run loop runs in the default mode, each line typed is a command: the
// key equivalent of a menu item ("q") or its title, in any case ("about
// pelloray"). A line that is neither is answered with the commands there
// are.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/appkit/AlertPresenter.hpp"

namespace ns {

class Button;
class ColorWell;
class TextField;
class TextView;
class Timer;

class TerminalAlertPresenter final : public AlertPresenter {
public:
    // Reads from input and writes to output; both stay the caller's.
    TerminalAlertPresenter(int input, int output) : input_(input), output_(output) {}
    ~TerminalAlertPresenter() override;
    TerminalAlertPresenter(const TerminalAlertPresenter&) = delete;
    TerminalAlertPresenter& operator=(const TerminalAlertPresenter&) = delete;

    std::size_t present(const AlertContent& alert) override;

    void showWindow(const Ref<Window>& window) override;
    void updateWindow(const Ref<Window>& window) override;
    void hideWindow(const Ref<Window>& window) override;
    void showMenu(const Ref<Menu>& mainMenu) override;

private:
    // Ask for the value of a control and set it; false once the input has
    // ended.
    bool askFor(const Ref<View>& control);
    bool askForText(TextField& field, bool secret);
    bool askForLines(TextView& view);
    bool askForState(Button& box);
    bool askForColor(ColorWell& well);
    // One of count things, numbered from 1; choose gets its index.
    bool askForChoice(long count, long selected, const std::function<void(long index)>& choose);
    // Writes prompt and answers the line typed, or absent at the end of the
    // input. A secret line is read with the terminal's echo off.
    std::optional<std::string> ask(const std::string& prompt, bool secret = false);
    // The next line of input without its line end; false at the end of the
    // input.
    bool readLine(std::string& line);
    // Reads what input has now into the pending text.
    void readInput();
    // Takes a whole line of the pending text (or, once the input has ended,
    // what is left of it); false when there is none yet.
    bool takeLine(std::string& line);

    void performCommand(const std::string& line);
    void stopTakingCommands();

    void drawLiveLine();
    void keepTurning(bool turning);

    int input_;
    int output_;
    // Input read past the end of the last line, kept for the next one.
    std::string pending_;
    bool ended_ = false;
    // The sheet shown as the live line, and the timer that turns its bar.
    Ref<Window> live_;
    Ref<Timer> turner_;
    std::size_t turn_ = 0;
    bool presenting_ = false;  // an alert is being asked
    // The main menu whose commands are read, and the source reading them
    // (0 for none).
    std::weak_ptr<Menu> menu_;
    std::uint64_t commandSource_ = 0;
};

}  // namespace ns
