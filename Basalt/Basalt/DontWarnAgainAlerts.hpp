// Informational alerts with one button and a check box with which the user
// asks not to see them again. Whether one is suppressed is an integer in the
// preference store under a key made of the caller's identifier, as it is:
// "_<identifier>_asked" for good, "_<identifier>_<version>_asked" for the
// application's current version (appVersionString of hv, read at each
// call), so that the alert comes back once after each update. 0 or no
// record shows the alert, anything else suppresses it; the alert writes 1
// when the box was ticked, 0 when not.
//
// Callable from any thread: on the main thread the alert runs at once and
// the call returns when it is answered; elsewhere it is queued on the main
// queue and the call returns at once.
#pragma once

#include "platform/foundation/Object.hpp"

namespace basalt {

void alert_dontwarnagain_version(const ns::Ref<ns::String>& identifier, const ns::Ref<ns::String>& title,
                                 const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& button,
                                 const ns::Ref<ns::String>& checkboxTitle);
void alert_dontwarnagain_ever(const ns::Ref<ns::String>& identifier, const ns::Ref<ns::String>& title,
                              const ns::Ref<ns::String>& message, const ns::Ref<ns::String>& button,
                              const ns::Ref<ns::String>& checkboxTitle);

}  // namespace basalt
