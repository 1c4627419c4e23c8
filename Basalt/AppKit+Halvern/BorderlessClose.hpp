// Closing a window that has no title bar, and so no close button, as that
// button would: asking the delegate first.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Window;
}  // namespace ns

namespace basalt {

// When the window's delegate implements windowShouldClose, asks it and
// leaves the window open on a false answer; otherwise closes the window.
// The sender is not used.
void performBorderlessClose(const ns::Ref<ns::Window>& window, const ns::Ref<ns::Object>& sender);

}  // namespace basalt
