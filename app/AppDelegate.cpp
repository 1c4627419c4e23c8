// The host application's delegate, registered by name for the interface
// resource, with its window outlet.
#include "app/AppDelegate.hpp"

#include "platform/appkit/Window.hpp"
#include "platform/foundation/ClassRegistry.hpp"
#include "platform/foundation/MessageSending.hpp"

namespace {

const bool kRegistered = [] {
    ns::registerClass("AppDelegate", [] { return std::make_shared<AppDelegate>(); });
    ns::registerMethods(
        ns::MethodTable<AppDelegate>().property(u"window", &AppDelegate::window, &AppDelegate::setWindow));
    return true;
}();

}  // namespace

void AppDelegate::applicationDidFinishLaunching(const ns::Ref<ns::Notification>& /*notification*/) {}

void AppDelegate::applicationWillTerminate(const ns::Ref<ns::Notification>& /*notification*/) {}

std::string_view AppDelegate::className() const { return "AppDelegate"; }
