// Alerts on a terminal: numbered buttons, a prompt, and the choice read
// through the run loop.
#include "platform/appkit/TerminalAlertPresenter.hpp"

#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "platform/appkit/AlertText.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns {

namespace {

// The button number typed (white space around it allowed), or 0.
std::size_t typedNumber(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return 0;
    const auto last = line.find_last_not_of(" \t\r");
    std::size_t number = 0;
    const auto* end = line.data() + last + 1;
    const auto [stop, error] = std::from_chars(line.data() + first, end, number);
    return error == std::errc() && stop == end ? number : 0;
}

bool isBlank(const std::string& line) { return line.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

std::size_t TerminalAlertPresenter::present(const AlertContent& alert) {
    const auto count = alert.buttons.size();
    const std::string prompt = "Choose 1 to " + std::to_string(count) + " [1]: ";
    detail::writeAll(output_, "\n" + detail::alertText(alert));
    for (;;) {
        detail::writeAll(output_, prompt);
        std::string line;
        if (!readLine(line)) {
            detail::writeAll(output_, "\n");
            return 0;
        }
        if (isBlank(line)) return 0;
        const auto number = typedNumber(line);
        if (number >= 1 && number <= count) return number - 1;
        detail::writeAll(output_, "Type a number from 1 to " + std::to_string(count) + ", or Enter for " +
                                      unicode::encodeUTF8(alert.buttons.front()) + ".\n");
    }
}

bool TerminalAlertPresenter::readLine(std::string& line) {
    const auto loop = RunLoop::currentRunLoop();
    const auto token = loop->addFileDescriptorSource(
        input_,
        [this] {
            char buffer[256];
            const auto count = ::read(input_, buffer, sizeof buffer);
            if (count > 0)
                pending_.append(buffer, static_cast<std::size_t>(count));
            else if (count == 0 || (errno != EINTR && errno != EAGAIN))
                ended_ = true;
        },
        NSModalPanelRunLoopMode);
    while (pending_.find('\n') == std::string::npos && !ended_)
        loop->runMode(NSModalPanelRunLoopMode, RunLoop::Clock::time_point::max());
    loop->removeFileDescriptorSource(token);

    const auto end = pending_.find('\n');
    if (end == std::string::npos) {
        // The input ended; a last line without its line end still counts.
        line = std::move(pending_);
        pending_.clear();
        return !line.empty();
    }
    line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    return true;
}

}  // namespace ns
