// Windows of labels.
#include "platform/appkit/TextWindow.hpp"

#include <algorithm>

#include "platform/appkit/TextField.hpp"
#include "platform/appkit/View.hpp"
#include "platform/appkit/Window.hpp"

namespace ns {

namespace {

constexpr double kMargin = 20;
constexpr double kLineHeight = 17;

Ref<TextField> labelWithString(const Ref<String>& text, Rect frame) {
    auto label = std::make_shared<TextField>(frame);
    label->setEditable(false);
    label->setSelectable(false);
    label->setBezeled(false);
    label->setDrawsBackground(false);
    label->setStringValue(text);
    return label;
}

}  // namespace

Ref<Window> windowWithLines(const Ref<String>& title, Rect frame, unsigned long styleMask,
                            const std::vector<Ref<String>>& lines) {
    auto window = Window::withContentRect(frame, styleMask, NSBackingStoreBuffered, false);
    window->setTitle(title);
    const double width = std::max(0.0, frame.size.width - 2 * kMargin);
    double top = frame.size.height - kMargin;
    for (const auto& line : lines) {
        top -= kLineHeight;
        window->contentView()->addSubview(labelWithString(line, makeRect(kMargin, top, width, kLineHeight)));
    }
    return window;
}

}  // namespace ns
