// The shared application object over the main run loop.
#include "platform/appkit/Application.hpp"

#include "platform/foundation/Assert.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/Thread.hpp"

namespace ns {

Ref<Application> Application::sharedApplication() {
    static const auto instance = std::make_shared<Application>();
    return instance;
}

void Application::run() {
    NS_ASSERT_TEXT(Thread::isMainThread(), "[NSThread isMainThread]", "-[NSApplication run]",
                   "platform/appkit/Application");
    running_ = true;
    RunLoop::mainRunLoop()->run();
    running_ = false;
}

void Application::stop() { RunLoop::mainRunLoop()->stop(); }

void Application::activateIgnoringOtherApps(bool) { ++activations_; }

std::string_view Application::className() const { return "NSApplication"; }

}  // namespace ns
