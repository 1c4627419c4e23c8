// Scripted answers to alerts, and the record of what was shown.
#include "platform/appkit/ScriptedAlertPresenter.hpp"

#include <initializer_list>
#include <string>

#include "platform/appkit/Button.hpp"
#include "platform/appkit/ColorWell.hpp"
#include "platform/appkit/Matrix.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/TextView.hpp"
#include "platform/appkit/ViewText.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

using detail::SettableKind;

// Being noreturn, it lets firstControl end without a result and lets setValues use what it has
// just checked.
[[noreturn]] void doesNotFit(const std::string& what) {
    Exception::raise(NSInvalidArgumentException, "the script " + what);
}

// The first control of the alert's accessory of one of kinds.
Ref<View> firstControl(const AlertContent& alert, std::initializer_list<SettableKind> kinds, const char* value) {
    // The accessory's order decides, not the order of kinds: a text view that comes before a text
    // field is the one chosen.
    for (const auto& control : detail::settableControls(alert.accessoryView))
        for (const auto kind : kinds)
            if (detail::settableKind(*control) == kind) return control;
    doesNotFit(std::string("sets ") + value + " in an alert without a control for it");
}

// Values are set one after another, each only when the answer gives it. One that does not fit
// raises at once and leaves those before it already set.
void setValues(const AlertContent& alert, const ScriptedAnswer& answer) {
    if (answer.text) {
        const auto control = firstControl(
            alert, {SettableKind::TextField, SettableKind::SecureTextField, SettableKind::TextView}, "a text");
        const auto text = String::withUnits(*answer.text);
        // The cast tells the two classes apart: a null result means the control found is a text
        // view, whose whole text is replaced.
        if (const auto field = cast<TextField>(control))
            field->typeText(text);
        else
            cast<TextView>(control)->setString(text);
    }
    if (answer.checked) {
        const auto box = cast<Button>(firstControl(alert, {SettableKind::Toggle}, "a state"));
        box->setState(*answer.checked ? NSControlStateValueOn : NSControlStateValueOff);
    }
    if (answer.choice) {
        const auto control = firstControl(alert, {SettableKind::PopUpButton, SettableKind::Matrix}, "a choice");
        const long choice = *answer.choice;
        if (const auto popUp = cast<PopUpButton>(control)) {
            // Checked here because selectItemAtIndex accepts an index outside the items and
            // quietly clears the selection.
            if (choice < 0 || choice >= popUp->numberOfItems()) doesNotFit("chooses an item the pop-up does not have");
            popUp->selectItemAtIndex(choice);
        } else {
            const auto matrix = cast<Matrix>(control);
            const long columns = matrix->numberOfColumns();
            // A choice counts cells row by row, so in one column it is simply the row. With 2 rows
            // and 3 columns, 4 is row 1, column 1, while 6 gives row 2, which has no cell. The
            // test for zero columns must come before the division.
            if (choice < 0 || columns == 0 || !matrix->cellAtRow(choice / columns, choice % columns))
                doesNotFit("chooses a cell the matrix does not have");
            matrix->selectCellAtRow(choice / columns, choice % columns);
        }
    }
    if (answer.color)
        cast<ColorWell>(firstControl(alert, {SettableKind::ColorWell}, "a colour"))->setColor(answer.color);
    // Three cases: no value leaves the box alone, while true and false both set it, so a box that
    // starts ticked can be cleared.
    if (answer.suppressed) {
        if (!alert.suppressionButton) doesNotFit("ticks the suppression box of an alert without one");
        alert.suppressionButton->setState(*answer.suppressed ? NSControlStateValueOn : NSControlStateValueOff);
    }
}

}  // namespace

std::shared_ptr<ScriptedAlertPresenter> ScriptedAlertPresenter::install(std::initializer_list<std::size_t> buttons) {
    std::vector<ScriptedAnswer> answers;
    // Numbers are not checked here; one that is 0 or too large raises when its alert is presented.
    for (const auto button : buttons) answers.push_back({.button = button});
    return install(std::move(answers));
}

std::shared_ptr<ScriptedAlertPresenter> ScriptedAlertPresenter::install(std::vector<ScriptedAnswer> answers) {
    auto presenter = std::make_shared<ScriptedAlertPresenter>(std::move(answers));
    setCurrent(presenter);
    // The caller gets the same object that was made current, so it can read shown() and
    // windowEvents() afterwards.
    return presenter;
}

std::size_t ScriptedAlertPresenter::present(const AlertContent& alert) {
    // The default answer presses button 1 and carries no values; it stands when the script is
    // empty.
    ScriptedAnswer answer;
    {
        const std::lock_guard lock(mutex_);
        if (!script_.empty()) {
            answer = std::move(script_.front());
            // The answer is taken off before it is checked, so one that does not fit is used up
            // and the next alert gets the next answer.
            script_.pop_front();
        }
    }
    // An alert without buttons raises even with the default answer, since 1 is more than 0. The
    // check comes before setValues, so a wrong button leaves the controls untouched.
    if (answer.button == 0 || answer.button > alert.buttons.size())
        doesNotFit("presses button " + std::to_string(answer.button) + " of an alert with " +
                   std::to_string(alert.buttons.size()));
    // The controls are set without the lock: a change in a shown window
    // comes back here as an update.
    setValues(alert, answer);
    const std::lock_guard lock(mutex_);
    // Reached only when everything fitted: an alert whose answer raised is not recorded.
    shown_.push_back({alert, answer.button});
    // Scripts count buttons from 1 and callers from 0, so button 2 is answered as 1.
    return answer.button - 1;
}

void ScriptedAlertPresenter::showWindow(const Ref<Window>& window) { record(WindowEvent::Kind::Shown, window); }

void ScriptedAlertPresenter::updateWindow(const Ref<Window>& window) { record(WindowEvent::Kind::Changed, window); }

void ScriptedAlertPresenter::hideWindow(const Ref<Window>& window) { record(WindowEvent::Kind::Hidden, window); }

std::vector<ScriptedAlertPresenter::Shown> ScriptedAlertPresenter::shown() const {
    // The copy is made under the lock, so the caller can go through it while more alerts are
    // recorded.
    const std::lock_guard lock(mutex_);
    return shown_;
}

std::vector<ScriptedAlertPresenter::WindowEvent> ScriptedAlertPresenter::windowEvents() const {
    const std::lock_guard lock(mutex_);
    return windowEvents_;
}

void ScriptedAlertPresenter::record(WindowEvent::Kind kind, const Ref<Window>& window) {
    // The texts are taken now because the views may change later and the window is held only
    // weakly. They are read before locking, so the mutex, which one thread cannot lock twice,
    // covers just the append.
    auto texts = detail::viewTexts(window->contentView());
    const std::lock_guard lock(mutex_);
    windowEvents_.push_back({kind, window, std::move(texts)});
}

}  // namespace ns
