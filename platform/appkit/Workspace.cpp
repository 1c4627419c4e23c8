// The shared workspace.
#include "platform/appkit/Workspace.hpp"

namespace ns {

Ref<Workspace> Workspace::sharedWorkspace() {
    static const auto instance = std::make_shared<Workspace>();
    return instance;
}

std::string_view Workspace::className() const { return "NSWorkspace"; }

}  // namespace ns
