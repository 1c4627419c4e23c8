// The shared application object.
#include "platform/appkit/Application.hpp"

namespace ns {

Ref<Application> Application::sharedApplication() {
    static const auto instance = std::make_shared<Application>();
    return instance;
}

std::string_view Application::className() const { return "NSApplication"; }

}  // namespace ns
