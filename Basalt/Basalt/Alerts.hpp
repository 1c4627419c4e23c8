// The one primitive every plain alert of the library goes through.
#pragma once

#include "platform/appkit/Alert.hpp"
#include "platform/foundation/Object.hpp"

namespace basalt {

// Shows a modal alert with title as its title line, message below it, and a
// button for each present title in order (an absent title leaves no gap;
// no titles at all give the platform's single "OK"), after bringing the
// application to the front. Answers 1000, 1001 or 1002 for the first,
// second or third button added. Called on the main thread only: anywhere
// else an assertion stops the process.
ns::NSModalResponse alert(const ns::Ref<ns::String>& title, const ns::Ref<ns::String>& message,
                          const ns::Ref<ns::String>& first, const ns::Ref<ns::String>& second,
                          const ns::Ref<ns::String>& third);
// The same, titled with the application's name (appName of hv). It does not
// move to the main thread itself.
ns::NSModalResponse alert_apptitled(const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& first,
                                    const ns::Ref<ns::String>& second, const ns::Ref<ns::String>& third);

}  // namespace basalt
