// The current alert presenter, chosen by the standard streams unless set.
#include "platform/appkit/AlertPresenter.hpp"

#include <unistd.h>

#include <mutex>

#include "platform/appkit/StandardErrorAlertPresenter.hpp"
#include "platform/appkit/TerminalAlertPresenter.hpp"

namespace ns {

namespace {

struct CurrentPresenter {
    std::mutex mutex;
    std::shared_ptr<AlertPresenter> presenter;
};

CurrentPresenter& currentPresenter() {
    static CurrentPresenter state;
    return state;
}

std::shared_ptr<AlertPresenter> presenterForStandardStreams() {
    if (::isatty(STDIN_FILENO) && ::isatty(STDERR_FILENO))
        return std::make_shared<TerminalAlertPresenter>(STDIN_FILENO, STDERR_FILENO);
    return std::make_shared<StandardErrorAlertPresenter>(STDERR_FILENO);
}

}  // namespace

std::shared_ptr<AlertPresenter> AlertPresenter::current() {
    auto& state = currentPresenter();
    const std::lock_guard lock(state.mutex);
    if (!state.presenter) state.presenter = presenterForStandardStreams();
    return state.presenter;
}

void AlertPresenter::setCurrent(std::shared_ptr<AlertPresenter> presenter) {
    auto& state = currentPresenter();
    const std::lock_guard lock(state.mutex);
    state.presenter = std::move(presenter);
}

}  // namespace ns
