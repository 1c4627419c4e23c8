// Alerts written to a stream and answered with their default button, and
// windows written as lines.
#include "platform/appkit/StandardErrorAlertPresenter.hpp"

#include "platform/appkit/AlertText.hpp"
#include "platform/appkit/ViewText.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns {

std::size_t StandardErrorAlertPresenter::present(const AlertContent& alert) {
    // The front button is read unchecked, so the alert must have at least one.
    detail::writeAll(output_, detail::alertText(alert) + "Answered: 1. " + unicode::encodeUTF8(alert.buttons.front()) +
                                  " (nobody to ask)\n");
    return 0;
}

void StandardErrorAlertPresenter::showWindow(const Ref<Window>& window) { updateWindow(window); }

void StandardErrorAlertPresenter::updateWindow(const Ref<Window>& window) {
    auto line = detail::windowLine(*window);
    // A window not seen before gets an empty entry here, so its first non-empty line counts as
    // changed and is written.
    auto& last = lines_[window.get()];
    if (line == last) return;
    detail::writeAll(output_, line + "\n");
    last = std::move(line);
}

// The keys are bare addresses that keep no window alive. Forgetting the line makes a window shown
// again write it anew, and keeps a later window at the same address from being compared with it.
void StandardErrorAlertPresenter::hideWindow(const Ref<Window>& window) { lines_.erase(window.get()); }

}  // namespace ns
