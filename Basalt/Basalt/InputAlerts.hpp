// Alerts that ask the user for one value besides the button: a line of
// text, a secret line, lines of text, an on/off choice, a colour, or one
// item of a list. Each shows the prompt as its title, the first three
// entries of the button list as buttons (none: the platform's single "OK"),
// and one control below the prompt; it writes the control's final value to
// the out-parameter whichever button closed the alert, and answers 1000,
// 1001 or 1002 for the first, second or third button.
//
// Main thread only. The lists and out-parameters must be present; a failed
// check stops the process through an assertion naming the condition, the
// function and Basalt/Basalt.
#pragma once

#include "platform/appkit/ModalResponse.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
class Color;
}  // namespace ns

namespace basalt {

// A text field of 310 × 24, empty at first; the text written is the
// field's, with the edit in progress committed.
ns::NSModalResponse alert_input(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                                ns::Ref<ns::String>* result);
// The same with a secure text field, which masks what is typed.
ns::NSModalResponse alert_inputsecure(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                                      ns::Ref<ns::String>* result);
// The routine of the two above.
ns::NSModalResponse _alert_input(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                                 ns::Ref<ns::String>* result, bool secure);
// A text view of 310 × 200, empty at first; its whole text is written.
ns::NSModalResponse alert_inputtext(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                                    ns::Ref<ns::String>* result);
// A check box of 310 × 24 titled checkboxTitle, starting in the state the
// caller passes (0 off, 1 on); its final state is written back.
ns::NSModalResponse alert_checkbox(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                                   const ns::Ref<ns::String>& checkboxTitle, long* checkboxStatus);
// A colour well of 310 × 24 starting with the caller's colour; its final
// colour is written back.
ns::NSModalResponse alert_colorwell(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& buttons,
                                    ns::Ref<ns::Color>* selectedColor);
// A pop-up button of 310 × 24 with one item per choice, the first selected;
// the index of the selected item is written, -1 when there are no choices.
ns::NSModalResponse alert_selection_popup(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& choices,
                                          const ns::Ref<ns::Array>& buttons, long* result);
// A one-column matrix of radio buttons, one row per choice, row 0 selected
// and focused; a choice longer than 150 UTF-16 units shows as its first 70
// and last 70 joined by " […] ". The selected row is written; -1 when there
// are no choices.
ns::NSModalResponse alert_selection_matrix(const ns::Ref<ns::String>& prompt, const ns::Ref<ns::Array>& choices,
                                           const ns::Ref<ns::Array>& buttons, long* result);

}  // namespace basalt
