// The seam through which alerts and windows reach a user, or stand in for
// one.
//
// An alert's run hands its texts, buttons and controls to the current
// presenter, which shows them, lets the user set the controls, and answers
// the button chosen. Windows are handed to it as they are shown, changed and
// hidden, and so is the application's main menu, whose commands it may offer
// to a user. Unless a presenter is set, the first use chooses one: the
// terminal presenter when standard input and standard error are both
// terminals, else the standard-error presenter, which answers the default button at once, so
// that nothing ever waits for a user who is not there. Tests and automation
// set a scripted presenter.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Object.hpp"

namespace ns {

class Button;
class Menu;
class View;
class Window;

// What an alert shows: its title line, the text below it, and its buttons
// in order, the first being the default one. There is always a button.
struct AlertContent {
    std::u16string messageText;
    std::u16string informativeText;
    std::vector<std::u16string> buttons;
    // The view below the texts (the accessory), whose controls the user
    // sets, or absent.
    Ref<View> accessoryView;
    // The alert's own check box under everything ("do not show this
    // again"), or absent.
    Ref<Button> suppressionButton;
    // The view that has the keyboard focus as the alert opens, or absent.
    Ref<View> firstResponder;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // Shows alert, lets the user set its controls, and answers the index of
    // the button chosen (0 for the first), below alert.buttons.size().
    // Called on the thread that runs the alert; it may run that thread's
    // run loop while it waits.
    virtual std::size_t present(const AlertContent& alert) = 0;

    // A window was ordered in (a sheet has its sheetParent), something in a
    // shown window changed, a window was ordered out. Called on the main
    // thread; presenters that show no windows leave these alone.
    virtual void showWindow(const Ref<Window>& /*window*/) {}
    virtual void updateWindow(const Ref<Window>& /*window*/) {}
    virtual void hideWindow(const Ref<Window>& /*window*/) {}

    // The application's main menu was set (absent when it was taken away).
    // A presenter that can ask a user offers its commands while the main
    // run loop runs in the default mode, and performs the one chosen.
    // Called on the main thread.
    virtual void showMenu(const Ref<Menu>& /*mainMenu*/) {}

    static std::shared_ptr<AlertPresenter> current();
    // Makes presenter the current one; absent goes back to the choice by
    // the standard streams.
    static void setCurrent(std::shared_ptr<AlertPresenter> presenter);
};

}  // namespace ns
