// Alerts on a terminal: their controls asked for one by one, numbered
// buttons, the choice read through the run loop; sheets as a live line.
#include "platform/appkit/TerminalAlertPresenter.hpp"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <sstream>
#include <vector>

#include "platform/appkit/AlertText.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/appkit/ColorWell.hpp"
#include "platform/appkit/Matrix.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/TextView.hpp"
#include "platform/appkit/ViewText.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Timer.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns {

namespace {

using detail::SettableKind;

constexpr const char* kEraseLine = "\r\x1b[2K";
constexpr double kTurnInterval = 0.1;

std::string trimmed(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// The number typed (white space around it allowed), or 0.
std::size_t typedNumber(const std::string& line) {
    const auto text = trimmed(line);
    std::size_t number = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && stop == end && !text.empty() ? number : 0;
}

// Three or four components from 0 to 1, or absent.
Ref<Color> typedColor(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> components;
    for (double component = 0; in >> component;) components.push_back(component);
    if (!in.eof() || components.size() < 3 || components.size() > 4) return nullptr;
    for (const double component : components)
        if (!(component >= 0 && component <= 1)) return nullptr;
    return Color::colorWithCalibratedRed(components[0], components[1], components[2],
                                         components.size() == 4 ? components[3] : 1);
}

std::string text(const Ref<String>& value) { return value ? unicode::encodeUTF8(value->view()) : std::string(); }

// At most columns characters of line.
std::string fitted(const std::string& line, std::size_t columns) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
        if (starts && ++characters > columns) return line.substr(0, i);
    }
    return line;
}

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    const auto lower = [](char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit - u'A' + u'a' : unit; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [&lower](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

// Chooses the enabled item titled title (in any case) in menu or one of its
// submenus.
bool performItemTitled(const Menu& menu, std::u16string_view title) {
    const auto& items = menu.itemArray();
    for (std::size_t index = 0; index < items.size(); ++index) {
        const auto& item = items[index];
        if (item->isEnabled() && !item->isSeparatorItem() && sameIgnoringCase(item->title()->view(), title))
            return menu.performActionForItemAtIndex(index);
        if (item->submenu() && performItemTitled(*item->submenu(), title)) return true;
    }
    return false;
}

// The menus of the menu bar, a line each: their commands, with the key that
// chooses each one.
std::string menuText(const Menu& mainMenu) {
    std::string out;
    for (const auto& holder : mainMenu.itemArray()) {
        const auto& menu = holder->submenu();
        if (!menu) continue;
        std::string commands;
        for (const auto& item : menu->itemArray()) {
            if (item->isSeparatorItem() || !item->isEnabled()) continue;
            commands += (commands.empty() ? "" : ", ") + text(item->title());
            if (!item->keyEquivalent()->isEmpty()) commands += " [" + text(item->keyEquivalent()) + "]";
        }
        out += "Menu \"" + text(menu->title()) + "\": " + commands + "\n";
    }
    return out;
}

// The terminal's echo turned off for as long as this lives.
class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (!::isatty(fd_) || ::tcgetattr(fd_, &saved_) != 0) return;
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        changed_ = ::tcsetattr(fd_, TCSANOW, &quiet) == 0;
    }
    ~EchoOff() {
        if (changed_) ::tcsetattr(fd_, TCSANOW, &saved_);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
    termios saved_{};
    bool changed_ = false;
};

}  // namespace

TerminalAlertPresenter::~TerminalAlertPresenter() {
    if (turner_) turner_->invalidate();
    stopTakingCommands();
}

std::size_t TerminalAlertPresenter::present(const AlertContent& alert) {
    // The live line waits below the alert until it is answered, so that it
    // does not write over the line being typed.
    if (live_) detail::writeAll(output_, kEraseLine);
    presenting_ = true;
    detail::writeAll(output_, "\n" + detail::alertText(alert));
    bool asking = true;
    for (const auto& control : detail::settableControls(alert.accessoryView)) asking = asking && askFor(control);
    if (asking && alert.suppressionButton) asking = askFor(alert.suppressionButton);

    std::size_t chosen = 0;
    const auto count = alert.buttons.size();
    while (asking) {
        const auto line = ask("Choose 1 to " + std::to_string(count) + " [1]: ");
        if (!line || trimmed(*line).empty()) break;
        const auto number = typedNumber(*line);
        if (number >= 1 && number <= count) {
            chosen = number - 1;
            break;
        }
        detail::writeAll(output_, "Type a number from 1 to " + std::to_string(count) + ", or Enter for " +
                                      unicode::encodeUTF8(alert.buttons.front()) + ".\n");
    }
    presenting_ = false;
    drawLiveLine();
    return chosen;
}

bool TerminalAlertPresenter::askFor(const Ref<View>& control) {
    switch (const auto kind = detail::settableKind(*control)) {
        case SettableKind::TextField:
        case SettableKind::SecureTextField:
            return askForText(*cast<TextField>(control), kind == SettableKind::SecureTextField);
        case SettableKind::TextView: return askForLines(*cast<TextView>(control));
        case SettableKind::Toggle: return askForState(*cast<Button>(control));
        case SettableKind::ColorWell: return askForColor(*cast<ColorWell>(control));
        case SettableKind::PopUpButton: {
            const auto popUp = cast<PopUpButton>(control);
            return askForChoice(popUp->numberOfItems(), popUp->indexOfSelectedItem(),
                                [&](long index) { popUp->selectItemAtIndex(index); });
        }
        case SettableKind::Matrix: {
            // Cells are counted row by row.
            const auto matrix = cast<Matrix>(control);
            const long columns = matrix->numberOfColumns();
            const long selected =
                matrix->selectedRow() < 0 ? -1 : matrix->selectedRow() * columns + matrix->selectedColumn();
            return askForChoice(matrix->numberOfRows() * columns, selected,
                                [&](long index) { matrix->selectCellAtRow(index / columns, index % columns); });
        }
        case SettableKind::None: break;
    }
    return true;
}

bool TerminalAlertPresenter::askForText(TextField& field, bool secret) {
    const auto current = text(field.stringValue());
    const auto line = ask(secret ? "Secret text: " : current.empty() ? "Text: " : "Text [" + current + "]: ", secret);
    if (!line) return false;
    if (!trimmed(*line).empty()) field.typeText(String::withUTF8Lossy(*line));
    return true;
}

bool TerminalAlertPresenter::askForLines(TextView& view) {
    detail::writeAll(output_, "Text, ending with a line of a single \".\":\n");
    std::string typed, line;
    bool more = true;
    while ((more = readLine(line)) && trimmed(line) != ".") typed += (typed.empty() ? "" : "\n") + line;
    view.setString(String::withUTF8Lossy(typed));
    return more;
}

bool TerminalAlertPresenter::askForState(Button& box) {
    const bool on = box.state() == NSControlStateValueOn;
    for (;;) {
        const auto line = ask("\"" + text(box.title()) + "\"? y/n [" + (on ? "y" : "n") + "]: ");
        if (!line) return false;
        const auto answer = trimmed(*line);
        if (answer.empty()) return true;
        if (answer == "y" || answer == "yes" || answer == "n" || answer == "no") {
            box.setState(answer.front() == 'y' ? NSControlStateValueOn : NSControlStateValueOff);
            return true;
        }
        detail::writeAll(output_, "Type y or n.\n");
    }
}

bool TerminalAlertPresenter::askForColor(ColorWell& well) {
    const auto current = well.color() ? detail::colorText(*well.color()) : std::string("none");
    for (;;) {
        const auto line = ask("Colour as red green blue [alpha], each from 0 to 1 [" + current + "]: ");
        if (!line) return false;
        if (trimmed(*line).empty()) return true;
        if (auto color = typedColor(*line)) {
            well.setColor(color);
            return true;
        }
        detail::writeAll(output_, "Type three or four numbers from 0 to 1.\n");
    }
}

bool TerminalAlertPresenter::askForChoice(long count, long selected, const std::function<void(long index)>& choose) {
    if (count == 0) return true;
    const auto keep = selected >= 0 ? " [" + std::to_string(selected + 1) + "]" : std::string();
    for (;;) {
        const auto line = ask("Choice 1 to " + std::to_string(count) + keep + ": ");
        if (!line) return false;
        if (trimmed(*line).empty()) return true;
        const auto number = static_cast<long>(typedNumber(*line));
        if (number >= 1 && number <= count) {
            choose(number - 1);
            return true;
        }
        detail::writeAll(output_, "Type a number from 1 to " + std::to_string(count) + ".\n");
    }
}

std::optional<std::string> TerminalAlertPresenter::ask(const std::string& prompt, bool secret) {
    std::string line;
    bool read = false;
    {
        std::optional<EchoOff> echo;
        if (secret) echo.emplace(input_);
        detail::writeAll(output_, prompt);
        read = readLine(line);
    }
    // At the end of the input, and after a line typed without echo, the
    // cursor is still on the prompt's line.
    if (!read || secret) detail::writeAll(output_, "\n");
    if (!read) return std::nullopt;
    return line;
}

bool TerminalAlertPresenter::readLine(std::string& line) {
    const auto loop = RunLoop::currentRunLoop();
    const auto token = loop->addFileDescriptorSource(
        input_, [this] { readInput(); }, NSModalPanelRunLoopMode);
    while (pending_.find('\n') == std::string::npos && !ended_)
        loop->runMode(NSModalPanelRunLoopMode, RunLoop::Clock::time_point::max());
    loop->removeFileDescriptorSource(token);
    return takeLine(line);
}

void TerminalAlertPresenter::readInput() {
    char buffer[256];
    const auto count = ::read(input_, buffer, sizeof buffer);
    if (count > 0)
        pending_.append(buffer, static_cast<std::size_t>(count));
    else if (count == 0 || (errno != EINTR && errno != EAGAIN))
        ended_ = true;
}

bool TerminalAlertPresenter::takeLine(std::string& line) {
    const auto end = pending_.find('\n');
    if (end == std::string::npos) {
        if (!ended_) return false;
        // The input ended; a last line without its line end still counts.
        line = std::move(pending_);
        pending_.clear();
        return !line.empty();
    }
    line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (line.ends_with('\r')) line.pop_back();
    return true;
}

void TerminalAlertPresenter::showMenu(const Ref<Menu>& mainMenu) {
    stopTakingCommands();
    menu_ = mainMenu;
    if (!mainMenu) return;
    detail::writeAll(output_, "\n" + menuText(*mainMenu) + "Type a command's name or its key, then Enter.\n");
    if (ended_) return;
    // The commands are read while the application waits for events; an
    // alert reads its answers in the modal-panel mode meanwhile.
    commandSource_ = RunLoop::currentRunLoop()->addFileDescriptorSource(
        input_,
        [this] {
            readInput();
            for (std::string line; takeLine(line);) performCommand(line);
            if (ended_) stopTakingCommands();
        },
        NSDefaultRunLoopMode);
}

void TerminalAlertPresenter::stopTakingCommands() {
    if (commandSource_ == 0) return;
    RunLoop::mainRunLoop()->removeFileDescriptorSource(commandSource_);
    commandSource_ = 0;
}

void TerminalAlertPresenter::performCommand(const std::string& line) {
    const auto command = trimmed(line);
    const auto menu = menu_.lock();
    if (command.empty() || !menu) return;
    const auto typed = unicode::decodeUTF8Lossy(command);
    if (menu->performKeyEquivalent(typed) || performItemTitled(*menu, typed)) return;
    detail::writeAll(output_, "No command \"" + command + "\". " + menuText(*menu));
}

void TerminalAlertPresenter::showWindow(const Ref<Window>& window) {
    if (window->isSheet()) {
        live_ = window;
        updateWindow(window);
        return;
    }
    if (live_) detail::writeAll(output_, kEraseLine);
    detail::writeAll(
        output_, "\nWindow \"" + text(window->title()) + "\"\n" + detail::viewTreeText(window->contentView(), "  "));
    drawLiveLine();
}

void TerminalAlertPresenter::updateWindow(const Ref<Window>& window) {
    if (window != live_) return;
    keepTurning(detail::showsEndlessProgress(*window));
    drawLiveLine();
}

void TerminalAlertPresenter::hideWindow(const Ref<Window>& window) {
    if (window == live_) {
        keepTurning(false);
        live_ = nullptr;
        detail::writeAll(output_, kEraseLine);
        return;
    }
    if (live_) detail::writeAll(output_, kEraseLine);
    detail::writeAll(output_, "Window \"" + text(window->title()) + "\" closed\n");
    drawLiveLine();
}

void TerminalAlertPresenter::drawLiveLine() {
    if (!live_ || presenting_) return;
    auto line = detail::windowLine(*live_);
    if (turner_) {
        static constexpr const char* kTurns[] = {"|", "/", "-", "\\"};
        line += (line.empty() ? "" : " ") + std::string(kTurns[turn_ % 4]);
    }
    winsize size{};
    if (::ioctl(output_, TIOCGWINSZ, &size) == 0 && size.ws_col > 1) line = fitted(line, size.ws_col - 1U);
    detail::writeAll(output_, kEraseLine + line);
}

void TerminalAlertPresenter::keepTurning(bool turning) {
    if (turning == static_cast<bool>(turner_)) return;
    if (!turning) {
        turner_->invalidate();
        turner_ = nullptr;
        return;
    }
    turner_ = Timer::timerWithTimeInterval(kTurnInterval, true, [this](const Ref<Timer>&) {
        ++turn_;
        drawLiveLine();
    });
    RunLoop::currentRunLoop()->addTimer(turner_, NSRunLoopCommonModes);
}

}  // namespace ns
