// Handing a URL to the desktop, which opens it with the default application
// for it: a web page in the browser, a mailto: link in the mail program.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}  // namespace ns

namespace basalt {

// Returns at once; whether the desktop could open it is not reported. An
// absent URL does nothing.
void open(const ns::Ref<ns::URL>& url);

}  // namespace basalt
