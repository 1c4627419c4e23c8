// Alerts and their presenters: what each presenter shows, the answer it
// gives, and the scripted presenter's record.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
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
#include "platform/appkit/ScriptedAlertPresenter.hpp"
#include "platform/appkit/StandardErrorAlertPresenter.hpp"
#include "platform/appkit/TerminalAlertPresenter.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/TextView.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Dispatch.hpp"
#include "platform/foundation/String.hpp"
#include "support/RaisedName.hpp"

using namespace ns;
using presenter_fixtures::Accessory;
using presenter_fixtures::Pipe;
using testing_support::raisedName;

namespace {

Ref<Alert> makeAlert(std::initializer_list<const char16_t*> buttons) {
    auto alert = Alert::alert();
    alert->setMessageText(u"Disk full"_s);
    alert->setInformativeText(u"Free some space."_s);
    for (const auto* title : buttons) alert->addButtonWithTitle(String::withUnits(title));
    return alert;
}

class Alerts : public ::testing::Test {
protected:
    void TearDown() override { AlertPresenter::setCurrent(nullptr); }
};

TEST_F(Alerts, RunModalShowsTheButtonsInOrderAndAnswersByPosition) {
    const auto presenter = ScriptedAlertPresenter::install({1, 2, 3});
    const auto alert = makeAlert({u"Save", u"Discard", u"Cancel"});
    EXPECT_EQ(alert->runModal(), NSAlertFirstButtonReturn);
    EXPECT_EQ(alert->runModal(), NSAlertSecondButtonReturn);
    EXPECT_EQ(alert->runModal(), NSAlertThirdButtonReturn);
    // The script is used up: the default button answers.
    EXPECT_EQ(alert->runModal(), NSAlertFirstButtonReturn);

    const auto shown = presenter->shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].alert.messageText, u"Disk full");
    EXPECT_EQ(shown[0].alert.informativeText, u"Free some space.");
    EXPECT_EQ(shown[0].alert.buttons, (std::vector<std::u16string>{u"Save", u"Discard", u"Cancel"}));
    EXPECT_EQ(shown[1].button, 2u);
    EXPECT_EQ(shown[3].button, 1u);
}

TEST_F(Alerts, AnAlertWithoutButtonsShowsOK) {
    const auto presenter = ScriptedAlertPresenter::install();
    EXPECT_EQ(makeAlert({})->runModal(), NSAlertFirstButtonReturn);
    EXPECT_EQ(presenter->shown().at(0).alert.buttons, std::vector<std::u16string>{u"OK"});
}

TEST_F(Alerts, ScriptsAndTitlesThatDoNotFitRaise) {
    ScriptedAlertPresenter::install({3});
    EXPECT_EQ(raisedName([] { makeAlert({u"OK", u"Cancel"})->runModal(); }), "NSInvalidArgumentException");
    EXPECT_EQ(raisedName([] { Alert::alert()->addButtonWithTitle(nullptr); }), "NSInvalidArgumentException");
}

TEST_F(Alerts, TheScriptSetsTheAccessorysControlsAndTheSuppressionBox) {
    const auto blue = Color::colorWithCalibratedRed(0, 0, 1, 1);
    const auto presenter = ScriptedAlertPresenter::install(
        {{.button = 2, .text = u"typed", .checked = true, .choice = 1, .color = blue, .suppressed = true}});
    const Accessory accessory;
    const auto alert = makeAlert({u"OK", u"Cancel"});
    alert->setAccessoryView(accessory.root);
    alert->setShowsSuppressionButton(true);
    EXPECT_EQ(accessory.root->window(), alert->window());
    EXPECT_TRUE(alert->window()->makeFirstResponder(accessory.popUp));
    EXPECT_EQ(alert->runModal(), NSAlertSecondButtonReturn);

    // The text is typed into the first text control, not yet committed.
    EXPECT_EQ(utf8(accessory.field->stringValue()), "");
    EXPECT_EQ(utf8(accessory.field->editedText()), "typed");
    EXPECT_EQ(utf8(accessory.notes->string()), "");
    EXPECT_EQ(accessory.box->state(), NSControlStateValueOn);
    EXPECT_EQ(accessory.popUp->indexOfSelectedItem(), 1);
    EXPECT_EQ(accessory.well->color(), blue);
    EXPECT_EQ(alert->suppressionButton()->state(), NSControlStateValueOn);
    EXPECT_EQ(utf8(alert->suppressionButton()->title()), "Do not show this message again");

    const auto shown = presenter->shown().at(0).alert;
    EXPECT_EQ(shown.accessoryView, accessory.root);
    EXPECT_EQ(shown.suppressionButton, alert->suppressionButton());
    EXPECT_EQ(shown.firstResponder, accessory.popUp);
}

TEST_F(Alerts, AScriptedValueWithoutItsControlDoesNotFit) {
    const ScriptedAnswer answers[] = {
        {.text = u"typed"},   {.checked = false}, {.choice = 0}, {.color = Color::colorWithCalibratedRed(0, 0, 0, 1)},
        {.suppressed = true},
    };
    for (const auto& answer : answers) {
        ScriptedAlertPresenter::install({answer});
        EXPECT_EQ(raisedName([] { makeAlert({u"OK"})->runModal(); }), "NSInvalidArgumentException");
    }
    // A choice past the pop-up's items does not fit either.
    ScriptedAlertPresenter::install({{.choice = 2}});
    const Accessory accessory;
    const auto alert = makeAlert({u"OK"});
    alert->setAccessoryView(accessory.root);
    EXPECT_EQ(raisedName([&] { alert->runModal(); }), "NSInvalidArgumentException");
}

TEST_F(Alerts, TheTerminalPresenterNumbersTheButtonsAndReadsTheChoice) {
    const struct {
        const char* typed;
        NSModalResponse answer;
        int prompts;
    } cases[] = {
        {"2\n", NSAlertSecondButtonReturn, 1},    {"\n", NSAlertFirstButtonReturn, 1},
        {" 3 \r\n", NSAlertThirdButtonReturn, 1}, {"4\nyes\n2\n", NSAlertSecondButtonReturn, 3},
        {"", NSAlertFirstButtonReturn, 1},   // the input ended
        {"3", NSAlertThirdButtonReturn, 1},  // a last line without its line end
    };
    for (const auto& c : cases) {
        Pipe input, output;
        input.write(c.typed);
        input.closeWriter();
        AlertPresenter::setCurrent(std::make_shared<TerminalAlertPresenter>(input.reader(), output.writer()));
        EXPECT_EQ(makeAlert({u"Save", u"Discard", u"Cancel"})->runModal(), c.answer) << c.typed;
        output.closeWriter();
        const auto shown = output.drain();
        EXPECT_TRUE(
            shown.starts_with("\nDisk full\nFree some space.\n  1. Save (default)\n  2. Discard\n  3. Cancel\n"))
            << shown;
        std::size_t prompts = 0;
        for (auto at = shown.find("Choose 1 to 3 [1]: "); at != std::string::npos; at = shown.find("Choose", at + 1))
            ++prompts;
        EXPECT_EQ(prompts, static_cast<std::size_t>(c.prompts)) << c.typed;
        EXPECT_EQ(shown.find("Type a number from 1 to 3, or Enter for Save.\n") != std::string::npos, c.prompts > 1);
    }
}

TEST_F(Alerts, TheTerminalPresenterKeepsTypeaheadForTheNextAlert) {
    Pipe input, output;
    input.write("2\n3\n");
    AlertPresenter::setCurrent(std::make_shared<TerminalAlertPresenter>(input.reader(), output.writer()));
    EXPECT_EQ(makeAlert({u"A", u"B", u"C"})->runModal(), NSAlertSecondButtonReturn);
    EXPECT_EQ(makeAlert({u"A", u"B", u"C"})->runModal(), NSAlertThirdButtonReturn);
}

TEST_F(Alerts, TheMainQueueIsServedWhileTheTerminalPresenterWaits) {
    Pipe input, output;
    AlertPresenter::setCurrent(std::make_shared<TerminalAlertPresenter>(input.reader(), output.writer()));
    std::thread other([&] {
        // Answered only once this block has run on the main thread.
        dispatch_sync(dispatch_get_main_queue(), [] {});
        input.write("2\n");
    });
    EXPECT_EQ(makeAlert({u"A", u"B"})->runModal(), NSAlertSecondButtonReturn);
    other.join();
}

TEST_F(Alerts, TheStandardErrorPresenterWritesTheAlertAndAnswersTheDefault) {
    Pipe output;
    AlertPresenter::setCurrent(std::make_shared<StandardErrorAlertPresenter>(output.writer()));
    EXPECT_EQ(makeAlert({u"Send to support", u"Quit"})->runModal(), NSAlertFirstButtonReturn);
    output.closeWriter();
    EXPECT_EQ(output.drain(),
              "Disk full\nFree some space.\n  1. Send to support (default)\n  2. Quit\n"
              "Answered: 1. Send to support (nobody to ask)\n");
}

TEST(AlertsDeathTest, WithoutATerminalTheDefaultPresenterAnswersAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const int nothing = ::open("/dev/null", O_RDONLY);
            ::dup2(nothing, STDIN_FILENO);
            AlertPresenter::setCurrent(nullptr);
            std::exit(makeAlert({u"Go", u"Stay"})->runModal() == NSAlertFirstButtonReturn ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "Disk full\nFree some space.\n  1. Go \\(default\\)\n  2. Stay\nAnswered: 1. Go");
}

}  // namespace
