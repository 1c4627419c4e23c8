// The presenters that work on streams: the terminal one asking for each
// control of an alert (a secret without echo) and showing sheets as a live
// line, the standard-error one writing defaults and window lines.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "appkit/PresenterFixtures.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/AlertPresenter.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/appkit/ColorWell.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/StandardErrorAlertPresenter.hpp"
#include "platform/appkit/TerminalAlertPresenter.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/TextView.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;
using presenter_fixtures::Accessory;
using presenter_fixtures::Pipe;
using namespace std::chrono_literals;

namespace {

Ref<Alert> alertWith(const Ref<View>& accessory) {
    auto alert = Alert::alert();
    alert->setMessageText(u"Preferences"_s);
    alert->addButtonWithTitle(u"OK"_s);
    alert->addButtonWithTitle(u"Cancel"_s);
    alert->setAccessoryView(accessory);
    return alert;
}

class TextPresenters : public ::testing::Test {
protected:
    void TearDown() override { AlertPresenter::setCurrent(nullptr); }
};

TEST_F(TextPresenters, TheTerminalAsksForEachControlInTurnAndAgainWhenAnAnswerDoesNotFit) {
    Pipe input, output;
    input.write("hello there\nmaybe\ny\n5\n2\n0 0 2\n0 0 1\nline one\nline two\n.\n2\n");
    AlertPresenter::setCurrent(std::make_shared<TerminalAlertPresenter>(input.reader(), output.writer()));
    const Accessory accessory;
    EXPECT_EQ(alertWith(accessory.root)->runModal(), NSAlertSecondButtonReturn);

    EXPECT_EQ(utf8(accessory.field->editedText()), "hello there");  // the library commits it
    EXPECT_EQ(accessory.box->state(), NSControlStateValueOn);
    EXPECT_EQ(accessory.popUp->indexOfSelectedItem(), 1);
    EXPECT_TRUE(isEqual(accessory.well->color(), Color::colorWithCalibratedRed(0, 0, 1, 1)));
    EXPECT_EQ(utf8(accessory.notes->string()), "line one\nline two");

    EXPECT_EQ(output.drain(),
              "\nPreferences\n"
              "  Settings\n  Text: \n  [ ] Remember\n  Choose one of:\n    1. Small (selected)\n    2. Large\n"
              "  Colour: 1 1 1 1\n  Text:\n"
              "  1. OK (default)\n  2. Cancel\n"
              "Text: "
              "\"Remember\"? y/n [n]: Type y or n.\n\"Remember\"? y/n [n]: "
              "Choice 1 to 2 [1]: Type a number from 1 to 2.\nChoice 1 to 2 [1]: "
              "Colour as red green blue [alpha], each from 0 to 1 [1 1 1 1]: Type three or four numbers from 0 to 1.\n"
              "Colour as red green blue [alpha], each from 0 to 1 [1 1 1 1]: "
              "Text, ending with a line of a single \".\":\n"
              "Choose 1 to 2 [1]: ");
}

TEST_F(TextPresenters, EnterKeepsAControlAndTheEndOfTheInputKeepsTheRest) {
    Pipe input, output;
    input.write("\n\n\ntyped into nothing");
    input.closeWriter();
    AlertPresenter::setCurrent(std::make_shared<TerminalAlertPresenter>(input.reader(), output.writer()));
    const Accessory accessory;
    accessory.box->setState(NSControlStateValueOn);
    EXPECT_EQ(alertWith(accessory.root)->runModal(), NSAlertFirstButtonReturn);
    EXPECT_EQ(accessory.field->editedText(), nullptr);
    EXPECT_EQ(accessory.box->state(), NSControlStateValueOn);
    EXPECT_EQ(accessory.popUp->indexOfSelectedItem(), 0);
    // The colour's prompt took the last line, which did not fit; then the
    // input ended.
    EXPECT_TRUE(isEqual(accessory.well->color(), Color::colorWithCalibratedRed(1, 1, 1, 1)));
    EXPECT_EQ(utf8(accessory.notes->string()), "");
}

TEST_F(TextPresenters, ASecretIsReadWithoutEchoAndNeverWrittenOut) {
    const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(::grantpt(terminal), 0);
    ASSERT_EQ(::unlockpt(terminal), 0);
    const int typing = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY);
    ASSERT_GE(typing, 0);
    Pipe output;
    AlertPresenter::setCurrent(std::make_shared<TerminalAlertPresenter>(typing, output.writer()));

    // The user types at each prompt once it is written.
    std::string shown;
    std::thread user([&] {
        for (const auto& [prompt, typed] : {std::pair{"Secret text: ", "hunter2\n"}, {"Choose 1 to 2 [1]: ", "1\n"}}) {
            while (shown.find(prompt) == std::string::npos) {
                shown += output.drain();
                std::this_thread::sleep_for(1ms);
            }
            EXPECT_EQ(::write(terminal, typed, std::char_traits<char>::length(typed)),
                      static_cast<ssize_t>(std::char_traits<char>::length(typed)));
        }
    });
    const auto secret = std::make_shared<SecureTextField>(makeRect(0, 0, 310, 24));
    secret->setStringValue(u"old secret"_s);
    EXPECT_EQ(alertWith(secret)->runModal(), NSAlertFirstButtonReturn);
    user.join();
    shown += output.drain();

    EXPECT_EQ(utf8(secret->editedText()), "hunter2");
    EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
    EXPECT_NE(shown.find("  Secret text: (hidden)\n"), std::string::npos) << shown;
    // The terminal echoed the choice but not the secret, and echoes again.
    ::fcntl(terminal, F_SETFL, O_NONBLOCK);
    std::string echoed;
    char buffer[256];
    for (ssize_t count; (count = ::read(terminal, buffer, sizeof buffer)) > 0;)
        echoed.append(buffer, static_cast<std::size_t>(count));
    EXPECT_EQ(echoed, "1\r\n");
    termios settings{};
    ASSERT_EQ(::tcgetattr(typing, &settings), 0);
    EXPECT_NE(settings.c_lflag & ECHO, 0U);
    ::close(typing);
    ::close(terminal);
}

Ref<TextField> label(const char16_t* text) {
    auto field = std::make_shared<TextField>(makeRect(0, 0, 364, 17));
    field->setStringValue(String::withUnits(text));
    field->setEditable(false);
    field->setSelectable(false);
    return field;
}

TEST_F(TextPresenters, TheTerminalShowsASheetAsALiveLineThatTurnsWhileItWorks) {
    Pipe output;
    AlertPresenter::setCurrent(std::make_shared<TerminalAlertPresenter>(STDIN_FILENO, output.writer()));
    const auto parent =
        Window::withContentRect(makeRect(0, 0, 500, 300), NSWindowStyleMaskTitled, NSBackingStoreBuffered, false);
    parent->setTitle(u"Main"_s);
    parent->contentView()->addSubview(label(u"Ready"));
    parent->makeKeyAndOrderFront(nullptr);
    EXPECT_EQ(output.drain(), "\nWindow \"Main\"\n  Ready\n");

    const auto sheet =
        Window::withContentRect(makeRect(0, 0, 400, 120), NSWindowStyleMaskTitled, NSBackingStoreBuffered, false);
    const auto detail = label(u"");
    const auto indicator = std::make_shared<ProgressIndicator>(makeRect(20, 41, 360, 20));
    for (const Ref<View>& view : std::initializer_list<Ref<View>>{label(u"Copying"), detail, indicator})
        sheet->contentView()->addSubview(view);
    parent->beginSheet(sheet, nullptr);
    EXPECT_EQ(output.drain(), "\r\x1b[2KCopying");
    detail->setStringValue(u"file 3"_s);
    EXPECT_EQ(output.drain(), "\r\x1b[2KCopying — file 3");

    indicator->startAnimation(nullptr);
    EXPECT_EQ(output.drain(), "\r\x1b[2KCopying — file 3 |");
    RunLoop::mainRunLoop()->runUntil([] { return false; }, 350ms);
    const auto turned = output.drain();
    for (const char* turn : {" /", " -"})
        EXPECT_NE(turned.find(std::string("Copying — file 3") + turn), std::string::npos) << turned;

    indicator->stopAnimation(nullptr);
    parent->endSheet(sheet);
    EXPECT_TRUE(output.drain().ends_with("\r\x1b[2K"));
    RunLoop::mainRunLoop()->runUntil([] { return false; }, 150ms);
    EXPECT_EQ(output.drain(), "");  // no more turns

    parent->close();
    EXPECT_EQ(output.drain(), "Window \"Main\" closed\n");
}

TEST_F(TextPresenters, TheLiveLineWaitsWhileAnAlertIsAsked) {
    Pipe input, output;
    AlertPresenter::setCurrent(std::make_shared<TerminalAlertPresenter>(input.reader(), output.writer()));
    const auto parent =
        Window::withContentRect(makeRect(0, 0, 500, 300), NSWindowStyleMaskTitled, NSBackingStoreBuffered, false);
    const auto sheet =
        Window::withContentRect(makeRect(0, 0, 400, 120), NSWindowStyleMaskTitled, NSBackingStoreBuffered, false);
    const auto indicator = std::make_shared<ProgressIndicator>(makeRect(20, 41, 360, 20));
    sheet->contentView()->addSubview(label(u"Copying"));
    sheet->contentView()->addSubview(indicator);
    parent->beginSheet(sheet, nullptr);
    indicator->startAnimation(nullptr);
    output.drain();

    // The answer comes while the bar would have turned a few times.
    std::thread user([&] {
        std::this_thread::sleep_for(350ms);
        input.write("1\n");
    });
    const auto alert = Alert::alert();
    alert->setMessageText(u"Overwrite?"_s);
    EXPECT_EQ(alert->runModal(), NSAlertFirstButtonReturn);
    user.join();
    const auto shown = output.drain();
    const std::string prompt = "Choose 1 to 1 [1]: ";
    ASSERT_NE(shown.find(prompt), std::string::npos) << shown;
    // After the prompt, only the line drawn again once the alert is answered.
    EXPECT_TRUE(shown.substr(shown.find(prompt) + prompt.size()).starts_with("\r\x1b[2KCopying ")) << shown;
    EXPECT_EQ(shown.find("\r\x1b[2K", shown.find(prompt) + prompt.size() + 1), std::string::npos) << shown;
    parent->endSheet(sheet);
}

TEST_F(TextPresenters, TheStandardErrorPresenterWritesDefaultsAndAWindowLineWhenItChanges) {
    Pipe output;
    AlertPresenter::setCurrent(std::make_shared<StandardErrorAlertPresenter>(output.writer()));
    const Accessory accessory;
    const auto alert = alertWith(accessory.root);
    alert->setShowsSuppressionButton(true);
    EXPECT_EQ(alert->runModal(), NSAlertFirstButtonReturn);
    EXPECT_EQ(output.drain(),
              "Preferences\n"
              "  Settings\n  Text: \n  [ ] Remember\n  Choose one of:\n    1. Small (selected)\n    2. Large\n"
              "  Colour: 1 1 1 1\n  Text:\n  [ ] Do not show this message again\n"
              "  1. OK (default)\n  2. Cancel\nAnswered: 1. OK (nobody to ask)\n");

    const auto window =
        Window::withContentRect(makeRect(0, 0, 400, 120), NSWindowStyleMaskTitled, NSBackingStoreBuffered, false);
    const auto status = label(u"Copying");
    const auto indicator = std::make_shared<ProgressIndicator>(Rect{});
    window->contentView()->addSubview(status);
    window->contentView()->addSubview(indicator);
    window->orderFront(nullptr);
    indicator->startAnimation(nullptr);  // the line stays the same
    status->setStringValue(u"Copying file 2"_s);
    indicator->setIndeterminate(false);
    indicator->setDoubleValue(40);
    window->close();
    EXPECT_EQ(output.drain(), "Copying\nCopying file 2\nCopying file 2 0%\nCopying file 2 40%\n");
}

}  // namespace
