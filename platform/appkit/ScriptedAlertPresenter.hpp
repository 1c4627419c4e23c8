// The presenter for tests and automation: it answers each alert from a
// script of button presses and records every alert shown with the button
// that answered it.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/appkit/AlertPresenter.hpp"

namespace ns {

class ScriptedAlertPresenter final : public AlertPresenter {
public:
    struct Shown {
        AlertContent alert;
        std::size_t button;  // counted from 1
    };

    // Presses the buttons numbered from 1, one per alert, in order; once the
    // script is used up, each alert gets its default button.
    explicit ScriptedAlertPresenter(std::initializer_list<std::size_t> buttons = {}) : script_(buttons) {}

    // Makes a new scripted presenter the current one and answers it.
    static std::shared_ptr<ScriptedAlertPresenter> install(std::initializer_list<std::size_t> buttons = {});

    // Pressing a button the alert does not have raises
    // NSInvalidArgumentException: the script does not fit the alert.
    std::size_t present(const AlertContent& alert) override;

    std::vector<Shown> shown() const;

private:
    mutable std::mutex mutex_;
    std::deque<std::size_t> script_;
    std::vector<Shown> shown_;
};

}  // namespace ns
