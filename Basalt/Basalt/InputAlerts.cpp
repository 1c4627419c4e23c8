// Input alerts: an alert with one control as its accessory view.
#include "Basalt/Basalt/InputAlerts.hpp"

#include <algorithm>

#include "Basalt/Basalt/Constructors.hpp"
#include "Basalt/Basalt/MainThreadAssertion.hpp"
#include "Basalt/Basalt/SourceGroups.hpp"
#include "platform/appkit/Alert.hpp"
#include "platform/appkit/Button.hpp"
#include "platform/appkit/ColorWell.hpp"
#include "platform/appkit/Matrix.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/TextView.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

namespace {

constexpr ns::Rect kLineFrame = ns::makeRect(0, 0, 310, 24);
constexpr ns::Rect kTextFrame = ns::makeRect(0, 0, 310, 200);
constexpr double kMatrixWidth = 269;
constexpr double kMatrixRowHeight = 17;
// Choices longer than this are shown by their two ends.
constexpr std::size_t kLongestChoice = 150;
constexpr std::size_t kChoiceEnd = 70;

// An alert titled prompt with the first three of buttons, and control as
// its accessory.
ns::Ref<ns::Alert> inputAlert(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                              const ns::Ref<ns::View>& control) {
    auto alert = ns::Alert::alert();
    alert->setMessageText(prompt);
    for (std::size_t i = 0; i < std::min<std::size_t>(buttons->count(), 3); ++i)
        alert->addButtonWithTitle(buttons->objectAtIndexAs<ns::String>(i));
    alert->setAccessoryView(control);
    return alert;
}

ns::Ref<ns::String> shownChoice(const ns::Ref<ns::String>& choice) {
    if (!choice || choice->length() <= kLongestChoice) return choice;
    return makeString("%@ […] %@", choice->substringToIndex(kChoiceEnd),
                      choice->substringFromIndex(choice->length() - kChoiceEnd));
}

}  // namespace

ns::NSModalResponse alert_input(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                                ns::Ref<ns::String>* result) {
    return _alert_input(prompt, buttons, result, false);
}

ns::NSModalResponse alert_inputsecure(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                                      ns::Ref<ns::String>* result) {
    return _alert_input(prompt, buttons, result, true);
}

ns::NSModalResponse _alert_input(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                                 ns::Ref<ns::String>* result, bool secure) {
    NS_ASSERT(buttons, "_alert_input", kBasaltGroup);
    NS_ASSERT(result, "_alert_input", kBasaltGroup);
    assertOnMainThread("_alert_input");
    const ns::Ref<ns::TextField> field =
        secure ? std::make_shared<ns::SecureTextField>(kLineFrame) : std::make_shared<ns::TextField>(kLineFrame);
    const auto answer = inputAlert(prompt, buttons, field)->runModal();
    field->validateEditing();
    *result = field->stringValue();
    return answer;
}

ns::NSModalResponse alert_inputtext(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                                    ns::Ref<ns::String>* result) {
    NS_ASSERT(buttons, "alert_inputtext", kBasaltGroup);
    NS_ASSERT(result, "alert_inputtext", kBasaltGroup);
    assertOnMainThread("alert_inputtext");
    const auto text = std::make_shared<ns::TextView>(kTextFrame);
    const auto answer = inputAlert(prompt, buttons, text)->runModal();
    *result = text->string();
    return answer;
}

ns::NSModalResponse alert_checkbox(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                                   const ns::Ref<ns::String>& checkboxTitle, long* checkboxStatus) {
    NS_ASSERT(buttons, "alert_checkbox", kBasaltGroup);
    NS_ASSERT(checkboxStatus, "alert_checkbox", kBasaltGroup);
    assertOnMainThread("alert_checkbox");
    const auto box = std::make_shared<ns::Button>(kLineFrame);
    box->setButtonType(ns::NSButtonTypeSwitch);
    box->setState(*checkboxStatus);
    box->setTitle(checkboxTitle);
    const auto answer = inputAlert(prompt, buttons, box)->runModal();
    *checkboxStatus = box->state();
    return answer;
}

ns::NSModalResponse alert_colorwell(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                                    ns::Ref<ns::Color>* selectedColor) {
    NS_ASSERT(buttons, "alert_colorwell", kBasaltGroup);
    NS_ASSERT(selectedColor, "alert_colorwell", kBasaltGroup);
    assertOnMainThread("alert_colorwell");
    const auto well = std::make_shared<ns::ColorWell>(kLineFrame);
    well->setColor(*selectedColor);
    const auto answer = inputAlert(prompt, buttons, well)->runModal();
    *selectedColor = well->color();
    return answer;
}

ns::NSModalResponse alert_selection_popup(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& choices,
                                          const ns::Ref<ns::Array>& buttons, long* result) {
    NS_ASSERT(buttons, "alert_selection_popup", kBasaltGroup);
    NS_ASSERT(choices, "alert_selection_popup", kBasaltGroup);
    NS_ASSERT(result, "alert_selection_popup", kBasaltGroup);
    assertOnMainThread("alert_selection_popup");
    const auto popUp = std::make_shared<ns::PopUpButton>(kLineFrame);
    for (const auto& choice : *choices) popUp->addItemWithTitle(ns::cast<ns::String>(choice));
    const auto answer = inputAlert(prompt, buttons, popUp)->runModal();
    *result = popUp->indexOfSelectedItem();
    return answer;
}

ns::NSModalResponse alert_selection_matrix(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& choices,
                                           const ns::Ref<ns::Array>& buttons, long* result) {
    NS_ASSERT(buttons, "alert_selection_matrix", kBasaltGroup);
    NS_ASSERT(result, "alert_selection_matrix", kBasaltGroup);
    assertOnMainThread("alert_selection_matrix");
    const auto rows = static_cast<long>(choices ? choices->count() : 0);
    const auto prototype = std::make_shared<ns::ButtonCell>();
    prototype->setButtonType(ns::NSButtonTypeRadio);
    const auto matrix =
        std::make_shared<ns::Matrix>(ns::makeRect(0, 0, kMatrixWidth, kMatrixRowHeight * static_cast<double>(rows)),
                                     ns::NSRadioModeMatrix, prototype, rows, 1);
    for (long row = 0; row < rows; ++row) {
        matrix->selectCellAtRow(row, 0);
        matrix->selectedCell()->setTitle(
            shownChoice(choices->objectAtIndexAs<ns::String>(static_cast<std::size_t>(row))));
    }
    matrix->selectCellAtRow(0, 0);
    matrix->sizeToFit();
    const auto alert = inputAlert(prompt, buttons, matrix);
    alert->window()->makeFirstResponder(matrix);
    const auto answer = alert->runModal();
    *result = matrix->selectedRow();
    return answer;
}

}  // namespace basalt
