// Scripted answers to alerts, and the record of what was shown.
#include "platform/appkit/ScriptedAlertPresenter.hpp"

#include <string>

#include "platform/foundation/Exception.hpp"

namespace ns {

std::shared_ptr<ScriptedAlertPresenter> ScriptedAlertPresenter::install(std::initializer_list<std::size_t> buttons) {
    auto presenter = std::make_shared<ScriptedAlertPresenter>(buttons);
    setCurrent(presenter);
    return presenter;
}

std::size_t ScriptedAlertPresenter::present(const AlertContent& alert) {
    const std::lock_guard lock(mutex_);
    std::size_t button = 1;
    if (!script_.empty()) {
        button = script_.front();
        script_.pop_front();
    }
    if (button == 0 || button > alert.buttons.size())
        Exception::raise(NSInvalidArgumentException, "the script presses button " + std::to_string(button) +
                                                         " of an alert with " + std::to_string(alert.buttons.size()));
    shown_.push_back({alert, button});
    return button - 1;
}

std::vector<ScriptedAlertPresenter::Shown> ScriptedAlertPresenter::shown() const {
    const std::lock_guard lock(mutex_);
    return shown_;
}

}  // namespace ns
