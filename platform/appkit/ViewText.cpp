// View trees written out for text presenters.
#include "platform/appkit/ViewText.hpp"

#include <cmath>
#include <functional>

#include "platform/appkit/Button.hpp"
#include "platform/appkit/Color.hpp"
#include "platform/appkit/ColorWell.hpp"
#include "platform/appkit/Matrix.hpp"
#include "platform/appkit/PopUpButton.hpp"
#include "platform/appkit/ProgressIndicator.hpp"
#include "platform/appkit/TextField.hpp"
#include "platform/appkit/TextView.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/DecimalText.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Unicode.hpp"

namespace ns::detail {

namespace {

constexpr std::u16string_view kHidden = u"(hidden)";

void visit(const Ref<View>& view, const std::function<void(const Ref<View>&)>& visitor) {
    if (!view) return;
    visitor(view);
    for (const auto& subview : view->subviews()) visit(subview, visitor);
}

std::string text(const Ref<String>& value) { return value ? unicode::encodeUTF8(value->view()) : std::string(); }

const char* toggleMark(NSButtonType type, NSControlStateValue state) {
    const bool on = state == NSControlStateValueOn;
    if (type == NSButtonTypeRadio) return on ? "(*) " : "( ) ";
    return on ? "[x] " : state == NSControlStateValueMixed ? "[-] " : "[ ] ";
}

bool isToggle(NSButtonType type) { return type == NSButtonTypeSwitch || type == NSButtonTypeRadio; }

std::string numbered(std::size_t number, bool selected, const std::string& title) {
    return std::to_string(number) + ". " + title + (selected ? " (selected)" : "");
}

std::string percentage(const ProgressIndicator& indicator) {
    const double span = indicator.maxValue() - indicator.minValue();
    const double share = span > 0 ? (indicator.doubleValue() - indicator.minValue()) / span : 0;
    return std::to_string(std::lround(share * 100)) + "%";
}

// The lines of one view (not its subviews).
std::vector<std::string> linesOf(const View& view) {
    if (const auto* field = dynamic_cast<const TextField*>(&view)) {
        const bool secure = dynamic_cast<const SecureTextField*>(&view) != nullptr;
        const auto value =
            secure && !field->stringValue()->isEmpty() ? unicode::encodeUTF8(kHidden) : text(field->stringValue());
        if (!field->isEditable()) return value.empty() ? std::vector<std::string>{} : std::vector{value};
        return {(secure ? "Secret text: " : "Text: ") + value};
    }
    if (const auto* popUp = dynamic_cast<const PopUpButton*>(&view)) {
        std::vector<std::string> lines{"Choose one of:"};
        for (std::size_t i = 0; i < popUp->itemTitles().size(); ++i)
            lines.push_back("  " + numbered(i + 1, static_cast<long>(i) == popUp->indexOfSelectedItem(),
                                            text(popUp->itemTitles()[i])));
        return lines;
    }
    if (const auto* button = dynamic_cast<const Button*>(&view)) {
        if (isToggle(button->buttonType()))
            return {toggleMark(button->buttonType(), button->state()) + text(button->title())};
        return {"<" + text(button->title()) + ">"};
    }
    if (const auto* matrix = dynamic_cast<const Matrix*>(&view)) {
        std::vector<std::string> lines;
        std::size_t number = 0;
        for (long row = 0; row < matrix->numberOfRows(); ++row)
            for (long column = 0; column < matrix->numberOfColumns(); ++column) {
                const auto cell = matrix->cellAtRow(row, column);
                lines.push_back(std::to_string(++number) + ". " + toggleMark(cell->buttonType(), cell->state()) +
                                text(cell->title()));
            }
        return lines;
    }
    if (const auto* textView = dynamic_cast<const TextView*>(&view)) {
        std::vector<std::string> lines{"Text:"};
        const auto& all = textView->string()->view();
        for (std::size_t start = 0; start <= all.size() && !all.empty();) {
            const auto end = std::min(all.find(u'\n', start), all.size());
            lines.push_back("  | " + unicode::encodeUTF8(all.substr(start, end - start)));
            start = end + 1;
        }
        return lines;
    }
    if (const auto* well = dynamic_cast<const ColorWell*>(&view))
        return {"Colour: " + (well->color() ? colorText(*well->color()) : std::string("none"))};
    if (const auto* indicator = dynamic_cast<const ProgressIndicator*>(&view)) {
        if (!indicator->isIndeterminate()) return {"[" + percentage(*indicator) + "]"};
        return {indicator->isAnimating() ? "[working]" : "[waiting]"};
    }
    return {};
}

}  // namespace

SettableKind settableKind(const View& view) {
    if (const auto* field = dynamic_cast<const TextField*>(&view)) {
        if (!field->isEditable() || !field->isEnabled()) return SettableKind::None;
        return dynamic_cast<const SecureTextField*>(&view) ? SettableKind::SecureTextField : SettableKind::TextField;
    }
    if (const auto* control = dynamic_cast<const Control*>(&view); control && !control->isEnabled())
        return SettableKind::None;
    if (dynamic_cast<const PopUpButton*>(&view)) return SettableKind::PopUpButton;
    if (const auto* button = dynamic_cast<const Button*>(&view))
        return isToggle(button->buttonType()) ? SettableKind::Toggle : SettableKind::None;
    if (dynamic_cast<const Matrix*>(&view)) return SettableKind::Matrix;
    if (dynamic_cast<const ColorWell*>(&view)) return SettableKind::ColorWell;
    if (const auto* textView = dynamic_cast<const TextView*>(&view))
        return textView->isEditable() ? SettableKind::TextView : SettableKind::None;
    return SettableKind::None;
}

std::vector<Ref<View>> settableControls(const Ref<View>& root) {
    std::vector<Ref<View>> controls;
    visit(root, [&](const Ref<View>& view) {
        if (settableKind(*view) != SettableKind::None) controls.push_back(view);
    });
    return controls;
}

std::string viewTreeText(const Ref<View>& root, const std::string& indent) {
    std::string out;
    visit(root, [&](const Ref<View>& view) {
        for (const auto& line : linesOf(*view)) out += indent + line + "\n";
    });
    return out;
}

std::vector<std::u16string> viewTexts(const Ref<View>& root) {
    std::vector<std::u16string> texts;
    visit(root, [&](const Ref<View>& view) {
        if (const auto* field = dynamic_cast<const TextField*>(view.get())) {
            const bool hidden = dynamic_cast<const SecureTextField*>(field) && !field->stringValue()->isEmpty();
            texts.emplace_back(hidden ? kHidden : field->stringValue()->view());
        } else if (const auto* button = dynamic_cast<const Button*>(view.get())) {
            texts.push_back(button->title()->units());
        } else if (const auto* textView = dynamic_cast<const TextView*>(view.get())) {
            texts.push_back(textView->string()->units());
        }
    });
    return texts;
}

std::string windowLine(const Window& window) {
    std::string line;
    for (const auto& shown : viewTexts(window.contentView())) {
        if (shown.empty()) continue;
        if (!line.empty()) line += " — ";
        line += unicode::encodeUTF8(shown);
    }
    visit(window.contentView(), [&](const Ref<View>& view) {
        const auto* indicator = dynamic_cast<const ProgressIndicator*>(view.get());
        if (indicator && !indicator->isIndeterminate()) line += (line.empty() ? "" : " ") + percentage(*indicator);
    });
    return line;
}

bool showsEndlessProgress(const Window& window) {
    bool endless = false;
    visit(window.contentView(), [&](const Ref<View>& view) {
        const auto* indicator = dynamic_cast<const ProgressIndicator*>(view.get());
        endless = endless || (indicator && indicator->isIndeterminate() && indicator->isAnimating());
    });
    return endless;
}

std::string colorText(const Color& color) {
    return shortestDecimalText(color.redComponent()) + " " + shortestDecimalText(color.greenComponent()) + " " +
           shortestDecimalText(color.blueComponent()) + " " + shortestDecimalText(color.alphaComponent());
}

}  // namespace ns::detail
