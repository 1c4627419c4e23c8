// Views and windows as text, for the presenters that show them on a stream
// or record them, and the controls of a view tree a user can set.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/foundation/Object.hpp"

namespace ns {
class Color;
class View;
class Window;
}  // namespace ns

namespace ns::detail {

// The kinds of control a user sets, each in its own way.
enum class SettableKind {
    None,
    TextField,        // an editable text field: a line of text
    SecureTextField,  // the same, not shown as typed
    TextView,         // lines of text
    Toggle,           // a check box or radio button: on or off
    ColorWell,        // a colour
    PopUpButton,      // one of its items
    Matrix,           // one of its cells
};

SettableKind settableKind(const View& view);
// The controls of the tree under root (root included) that a user can set,
// in tree order.
std::vector<Ref<View>> settableControls(const Ref<View>& root);

// The tree as lines, each after indent: labels, fields with their texts,
// check boxes and radio buttons with their state, colour wells, a pop-up's
// items and a matrix's cells numbered from 1 with the selected one marked,
// progress indicators. A secret text is never written out.
std::string viewTreeText(const Ref<View>& root, const std::string& indent);
// The texts the tree shows, in tree order: every text field's value (a
// secret one as "(hidden)"), every button's title and every text view's
// text.
std::vector<std::u16string> viewTexts(const Ref<View>& root);
// A window in one line: its texts that are not empty, joined by " — ", then
// the percentage of each progress indicator that has an end.
std::string windowLine(const Window& window);
// Whether anything in the window shows work going on without an end (an
// animated indeterminate indicator).
bool showsEndlessProgress(const Window& window);

// "red green blue alpha", each component as its shortest decimal text.
std::string colorText(const Color& color);

}  // namespace ns::detail
