// The presenter for tests and automation: it answers each alert from a
// script (values set in the alert's controls, then a button pressed), and
// records every alert shown with the answer, and every window shown,
// changed and hidden with the texts it showed then.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/AlertPresenter.hpp"

namespace ns {

class Color;

// One alert's answer. Each value given is set in the first control of its
// kind in the alert's accessory view, as a user would, before the button is
// pressed.
struct ScriptedAnswer {
    std::size_t button = 1;  // counted from 1
    // Typed into a text field (left as an edit in progress, not committed)
    // or a text view.
    std::optional<std::u16string> text{};
    // A check box or radio button turned on or off.
    std::optional<bool> checked{};
    // The item of a pop-up button, or the row of a matrix, chosen.
    std::optional<long> choice{};
    // Picked in a colour well.
    Ref<Color> color{};
    // The alert's suppression check box turned on or off.
    std::optional<bool> suppressed{};
};

class ScriptedAlertPresenter final : public AlertPresenter {
public:
    struct Shown {
        AlertContent alert;  // its views as the answer left them
        std::size_t button;  // counted from 1
    };

    struct WindowEvent {
        enum class Kind { Shown, Changed, Hidden } kind;
        std::weak_ptr<Window> window;       // the record does not keep it
        std::vector<std::u16string> texts;  // what its views showed then (ViewText.hpp)
    };

    // Answers the alerts in order; once the script is used up, each alert
    // gets its default button and keeps its controls as they are.
    explicit ScriptedAlertPresenter(std::vector<ScriptedAnswer> answers = {})
        : script_(answers.begin(), answers.end()) {}

    // Makes a new scripted presenter the current one and answers it: one
    // that presses the buttons numbered from 1, one per alert, or one that
    // gives the answers.
    static std::shared_ptr<ScriptedAlertPresenter> install(std::initializer_list<std::size_t> buttons = {});
    static std::shared_ptr<ScriptedAlertPresenter> install(std::vector<ScriptedAnswer> answers);

    // An answer that does not fit the alert (a button it does not have, a
    // value for a control it does not have) raises
    // NSInvalidArgumentException.
    std::size_t present(const AlertContent& alert) override;

    void showWindow(const Ref<Window>& window) override;
    void updateWindow(const Ref<Window>& window) override;
    void hideWindow(const Ref<Window>& window) override;

    std::vector<Shown> shown() const;
    std::vector<WindowEvent> windowEvents() const;

private:
    void record(WindowEvent::Kind kind, const Ref<Window>& window);

    mutable std::mutex mutex_;
    std::deque<ScriptedAnswer> script_;
    std::vector<Shown> shown_;
    std::vector<WindowEvent> windowEvents_;
};

}  // namespace ns
