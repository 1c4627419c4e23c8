// A close action for windows without a title bar.
#include "Basalt/AppKit+Halvern/BorderlessClose.hpp"

#include "platform/appkit/Window.hpp"

namespace basalt {

void performBorderlessClose(const ns::Ref<ns::Window>& window, const ns::Ref<ns::Object>&) {
    if (!window) return;
    const auto delegate = window->delegate();
    if (auto* asked = dynamic_cast<ns::WindowShouldCloseDelegate*>(delegate.get());
        asked && !asked->windowShouldClose(window))
        return;
    window->close();
}

}  // namespace basalt
