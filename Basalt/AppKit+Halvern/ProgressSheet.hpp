// A small waiting sheet over a window while a long operation runs: a title,
// a one-line detail that can change, an animated bar and a request to wait.
// Each operation only queues its work on the main queue, so any thread may
// call them, and the work runs on the main thread in the order asked for;
// even on the main thread nothing has happened yet when they return.
//
// The window keeps the sheet, its detail label and its indicator as
// attached values under the keys below, from beginProgress until
// endProgress. One sheet per window at a time: each beginProgress is paired
// with one endProgress.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Window;
}  // namespace ns

namespace basalt {

// Builds the sheet (400 × 120) with title in the bold system font of 13
// points and shows it on window, the bar animated.
void beginProgress(const ns::Ref<ns::Window>& window, const ns::Ref<ns::String>& title);
// Sets the detail line; nothing without a sheet.
void setProgressMessage(const ns::Ref<ns::Window>& window, const ns::Ref<ns::String>& message);
// Takes the sheet away and forgets it; nothing visible without a sheet.
void endProgress(const ns::Ref<ns::Window>& window);

// The keys of the window's attached values, one object each, named by their
// texts: "HVProgressSheet", "HVProgressDetailInfo", "HVProgressIndicator".
const ns::Ref<ns::String>& progressSheetKey();
const ns::Ref<ns::String>& progressDetailInfoKey();
const ns::Ref<ns::String>& progressIndicatorKey();

}  // namespace basalt
