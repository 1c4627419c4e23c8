// Opening through the platform's shared workspace.
#include "Basalt/Foundation+Halvern/URLOpening.hpp"

#include "platform/appkit/Workspace.hpp"

namespace basalt {

void open(const ns::Ref<ns::URL>& url) {
    if (url) ns::Workspace::sharedWorkspace()->openURL(url);
}

}  // namespace basalt
