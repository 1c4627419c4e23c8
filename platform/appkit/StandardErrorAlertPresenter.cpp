// Alerts written to a stream and answered with their default button.
#include "platform/appkit/StandardErrorAlertPresenter.hpp"

#include "platform/appkit/AlertText.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns {

std::size_t StandardErrorAlertPresenter::present(const AlertContent& alert) {
    detail::writeAll(output_, detail::alertText(alert) + "Answered: 1. " + unicode::encodeUTF8(alert.buttons.front()) +
                                  " (nobody to ask)\n");
    return 0;
}

}  // namespace ns
