// The input alerts through the scripted presenter: the control each shows
// with its size and starting value, what it writes back whichever button
// answered, the buttons taken from the list, and the assertions on its
// arguments.
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/appkit/ColorWell.hpp"
#include "platform/appkit/Matrix.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/ScriptedAlertPresenter.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/TextView.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/String.hpp"

using namespace basalt;
using ns::operator""_s;
using ns::Ref;
using ns::ScriptedAnswer;

namespace {

Ref<ns::Array> list(std::initializer_list<const char16_t*> texts) {
    ns::Array::Storage strings;
    for (const auto* text : texts) strings.push_back(ns::String::withUnits(text));
    return ns::Array::withObjects(std::move(strings));
}

class InputAlerts : public ::testing::Test {
protected:
    void TearDown() override { ns::AlertPresenter::setCurrent(nullptr); }

    // Runs alert with the one answer, and answers what was shown.
    ns::ScriptedAlertPresenter::Shown answered(const ScriptedAnswer& answer, const std::function<void()>& alert) {
        const auto presenter = ns::ScriptedAlertPresenter::install({answer});
        alert();
        return presenter->shown().at(0);
    }
};

TEST_F(InputAlerts, TextAlertsWriteWhatWasTypedEvenUncommittedAndWhicheverButton) {
    using TextAlert = ns::NSModalResponse (*)(const Ref<ns::String>&, const Ref<ns::Array>&, Ref<ns::String>*);
    const struct {
        TextAlert alert;
        std::string_view controlClass;
        ns::Size size;
    } cases[] = {
        {alert_input, "NSTextField", {310, 24}},
        {alert_inputsecure, "NSSecureTextField", {310, 24}},
        {alert_inputtext, "NSTextView", {310, 200}},
    };
    for (const auto& c : cases) {
        Ref<ns::String> result;
        ns::NSModalResponse answer = 0;
        const auto shown = answered({.button = 2, .text = u"typed, no Return"}, [&] {
            answer = c.alert(u"Your name?"_s, list({u"OK", u"Cancel"}), &result);
        });
        EXPECT_EQ(answer, 1001) << c.controlClass;
        EXPECT_EQ(ns::utf8(result), "typed, no Return") << c.controlClass;
        EXPECT_EQ(shown.alert.messageText, u"Your name?");
        EXPECT_EQ(shown.alert.informativeText, u"");
        ASSERT_NE(shown.alert.accessoryView, nullptr);
        EXPECT_EQ(shown.alert.accessoryView->className(), c.controlClass);
        EXPECT_EQ(shown.alert.accessoryView->frame(), (ns::Rect{{0, 0}, c.size}));

        // Nothing typed: the empty text, not absent.
        answered({}, [&] { c.alert(u"Your name?"_s, list({u"OK"}), &result); });
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(ns::utf8(result), "") << c.controlClass;
    }
}

TEST_F(InputAlerts, OnlyTheFirstThreeButtonsAreShownAndNoneGivesOK) {
    const auto application = ns::Application::sharedApplication();
    const auto activations = application->activationCount();
    Ref<ns::String> result;
    auto shown = answered({.button = 3}, [&] {
        EXPECT_EQ(alert_input(u"Prompt"_s, list({u"One", u"Two", u"Three", u"Four"}), &result), 1002);
    });
    EXPECT_EQ(shown.alert.buttons, (std::vector<std::u16string>{u"One", u"Two", u"Three"}));
    shown = answered({}, [&] { EXPECT_EQ(alert_input(u"Prompt"_s, list({}), &result), 1000); });
    EXPECT_EQ(shown.alert.buttons, std::vector<std::u16string>{u"OK"});
    // Unlike the plain alert, input alerts do not bring the application forward.
    EXPECT_EQ(application->activationCount(), activations);
}

TEST_F(InputAlerts, TheCheckBoxStartsInTheCallersStateAndWritesItsLast) {
    const struct {
        long start;
        std::optional<bool> ticked;
        long written;
    } cases[] = {{1, std::nullopt, 1}, {1, false, 0}, {0, true, 1}, {0, std::nullopt, 0}};
    for (const auto& c : cases) {
        long state = c.start;
        const auto shown = answered({.button = 2, .checked = c.ticked}, [&] {
            EXPECT_EQ(alert_checkbox(u"Prompt"_s, list({u"OK", u"Cancel"}), u"Remember me"_s, &state), 1001);
        });
        EXPECT_EQ(state, c.written);
        const auto box = ns::cast<ns::Button>(shown.alert.accessoryView);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->buttonType(), ns::NSButtonTypeSwitch);
        EXPECT_EQ(ns::utf8(box->title()), "Remember me");
        EXPECT_EQ(box->frame(), ns::makeRect(0, 0, 310, 24));
    }
}

TEST_F(InputAlerts, TheColourWellStartsWithTheCallersColourAndWritesItsLast) {
    const auto red = makeColor(1, 0, 0, 1), blue = makeColor(0, 0, 1, 1);
    Ref<ns::Color> color = red;
    auto shown = answered({}, [&] { alert_colorwell(u"Colour?"_s, list({u"OK"}), &color); });
    EXPECT_EQ(color, red);
    EXPECT_EQ(shown.alert.accessoryView->frame(), ns::makeRect(0, 0, 310, 24));
    EXPECT_EQ(shown.alert.accessoryView->className(), "NSColorWell");
    answered({.color = blue}, [&] { alert_colorwell(u"Colour?"_s, list({u"OK"}), &color); });
    EXPECT_EQ(color, blue);
}

TEST_F(InputAlerts, ThePopUpListsTheChoicesAndWritesTheSelectedIndex) {
    const struct {
        std::initializer_list<const char16_t*> choices;
        std::optional<long> chosen;
        long written;
    } cases[] = {
        {{u"Small", u"Medium", u"Large"}, std::nullopt, 0},
        {{u"Small", u"Medium", u"Large"}, 2, 2},
        {{}, std::nullopt, -1},
    };
    for (const auto& c : cases) {
        long index = 99;
        const auto shown = answered({.choice = c.chosen},
                                    [&] { alert_selection_popup(u"Size?"_s, list(c.choices), list({u"OK"}), &index); });
        EXPECT_EQ(index, c.written);
        const auto popUp = ns::cast<ns::PopUpButton>(shown.alert.accessoryView);
        ASSERT_NE(popUp, nullptr);
        EXPECT_EQ(popUp->frame(), ns::makeRect(0, 0, 310, 24));
        EXPECT_EQ(static_cast<std::size_t>(popUp->numberOfItems()), c.choices.size());
    }
}

TEST_F(InputAlerts, TheMatrixHasARowPerChoiceShowsLongOnesByTheirEndsAndHasTheFocus) {
    const std::u16string exact(150, u'x');
    std::u16string longer = std::u16string(70, u'a') + std::u16string(11, u'm') + std::u16string(70, u'z');
    const auto choices = ns::Array::withObjects({u"Short"_s, ns::String::withUnits(std::u16string_view(exact)),
                                                 ns::String::withUnits(std::u16string_view(longer))});
    long row = 99;
    auto shown = answered({}, [&] { alert_selection_matrix(u"Which?"_s, choices, list({u"OK"}), &row); });
    EXPECT_EQ(row, 0);
    const auto matrix = ns::cast<ns::Matrix>(shown.alert.accessoryView);
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(shown.alert.firstResponder, matrix);
    EXPECT_EQ(matrix->mode(), ns::NSRadioModeMatrix);
    ASSERT_EQ(matrix->numberOfRows(), 3);
    EXPECT_EQ(matrix->numberOfColumns(), 1);
    EXPECT_EQ(ns::utf8(matrix->cellAtRow(0, 0)->title()), "Short");
    EXPECT_EQ(matrix->cellAtRow(1, 0)->title()->units(), exact);
    EXPECT_EQ(matrix->cellAtRow(2, 0)->title()->units(),
              std::u16string(70, u'a') + u" […] " + std::u16string(70, u'z'));
    EXPECT_EQ(matrix->cellAtRow(2, 0)->buttonType(), ns::NSButtonTypeRadio);
    // Sized to fit its widest cell, from the first guess of 269 × 17 a row.
    double widest = 0;
    for (long i = 0; i < 3; ++i) widest = std::max(widest, matrix->cellAtRow(i, 0)->cellSize().width);
    EXPECT_EQ(matrix->frame().size, (ns::Size{widest, 3 * matrix->cellSize().height}));
    EXPECT_GT(widest, 269);

    answered({.button = 1, .choice = 2}, [&] { alert_selection_matrix(u"Which?"_s, choices, list({u"OK"}), &row); });
    EXPECT_EQ(row, 2);
    // No choices (or none at all): nothing is selected.
    answered({}, [&] { alert_selection_matrix(u"Which?"_s, ns::Array::array(), list({u"OK"}), &row); });
    EXPECT_EQ(row, -1);
    answered({}, [&] { alert_selection_matrix(u"Which?"_s, nullptr, list({u"OK"}), &row); });
    EXPECT_EQ(row, -1);
}

TEST(InputAlertsDeathTest, ArgumentsAreCheckedInOrderAndOnTheMainThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto buttons = list({u"OK"});
    Ref<ns::String> text;
    long number = 0;
    Ref<ns::Color> color;
    const struct {
        std::function<void()> call;
        const char* message;
    } cases[] = {
        {[&] { alert_input(u"P"_s, nullptr, nullptr); }, "\\(buttons\\), function _alert_input"},
        {[&] { alert_inputsecure(u"P"_s, buttons, nullptr); }, "\\(result\\), function _alert_input"},
        {[&] { alert_inputtext(u"P"_s, nullptr, &text); }, "\\(buttons\\), function alert_inputtext"},
        {[&] { alert_checkbox(u"P"_s, buttons, u"T"_s, nullptr); }, "\\(checkboxStatus\\), function alert_checkbox"},
        {[&] { alert_colorwell(u"P"_s, buttons, nullptr); }, "\\(selectedColor\\), function alert_colorwell"},
        {[&] { alert_selection_popup(u"P"_s, nullptr, nullptr, nullptr); },
         "\\(buttons\\), function alert_selection_popup"},
        {[&] { alert_selection_popup(u"P"_s, nullptr, buttons, nullptr); },
         "\\(choices\\), function alert_selection_popup"},
        {[&] { alert_selection_matrix(u"P"_s, nullptr, buttons, nullptr); },
         "\\(result\\), function alert_selection_matrix"},
        {[&] { std::thread([&] { alert_colorwell(u"P"_s, buttons, &color); }).join(); },
         "\\(\\[NSThread currentThread\\] == \\[NSThread mainThread\\]\\), function alert_colorwell"},
        {[&] { std::thread([&] { alert_selection_matrix(u"P"_s, nullptr, buttons, &number); }).join(); },
         "\\(\\[NSThread currentThread\\] == \\[NSThread mainThread\\]\\), function alert_selection_matrix"},
    };
    for (const auto& c : cases)
        EXPECT_DEATH(c.call(), std::string("Assertion failed: ") + c.message + ", file Basalt/Basalt\\.");
}

}  // namespace
