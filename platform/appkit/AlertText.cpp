// Alerts as text on a stream.
#include "platform/appkit/AlertText.hpp"

#include <unistd.h>

#include <cerrno>

#include "platform/appkit/Button.hpp"
#include "platform/appkit/ViewText.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns::detail {

std::string alertText(const AlertContent& alert) {
    std::string text = unicode::encodeUTF8(alert.messageText) + "\n";
    if (!alert.informativeText.empty()) text += unicode::encodeUTF8(alert.informativeText) + "\n";
    text += viewTreeText(alert.accessoryView, "  ");
    text += viewTreeText(alert.suppressionButton, "  ");
    for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
        text += "  " + std::to_string(i + 1) + ". " + unicode::encodeUTF8(alert.buttons[i]);
        text += i == 0 ? " (default)\n" : "\n";
    }
    return text;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t written = 0;
    while (written < text.size()) {
        const auto count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace ns::detail
