// The seam through which modal alerts reach a user, or stand in for one.
//
// An alert's run hands its texts and buttons to the current presenter, which
// shows them and answers the button chosen. Unless a presenter is set, the
// first alert chooses one: the terminal presenter when standard input and
// standard error are both terminals, else the standard-error presenter,
// which answers the default button at once, so that nothing ever waits for a
// user who is not there. Tests and automation set a scripted presenter.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ns {

// What an alert shows: its title line, the text below it, and its buttons
// in order, the first being the default one. There is always a button.
struct AlertContent {
    std::u16string messageText;
    std::u16string informativeText;
    std::vector<std::u16string> buttons;
};

class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    // Shows alert and answers the index of the button chosen (0 for the
    // first), below alert.buttons.size(). Called on the thread that runs
    // the alert; it may run that thread's run loop while it waits.
    virtual std::size_t present(const AlertContent& alert) = 0;

    static std::shared_ptr<AlertPresenter> current();
    // Makes presenter the current one; absent goes back to the choice by
    // the standard streams.
    static void setCurrent(std::shared_ptr<AlertPresenter> presenter);
};

}  // namespace ns
