// The library's one central object per process, kept in the global hv, and
// the process-wide references to the platform's shared objects that the
// library reads instead of asking the platform each time.
//
// Every global is empty until start-up fills it and is never cleared
// afterwards; nothing fills one lazily. They are written only during
// start-up, on the thread that creates the instance, so readers on other
// threads need no lock.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Application;
class Bundle;
class DistributedNotificationCenter;
class FileManager;
class FontManager;
class NotificationCenter;
class ProcessInfo;
class UserDefaults;
class Workspace;
}  // namespace ns

namespace basalt {

class Basalt final : public ns::Object {
public:
    // Creates and starts the library: the one instance a process may have.
    // Stores it in hv, then fills the other globals in their table order.
    static ns::Ref<Basalt> init();

    std::string_view className() const override;

    struct Construction {};  // only init constructs
    explicit Basalt(Construction) {}
};

extern ns::Ref<Basalt> hv;
extern ns::Ref<ns::UserDefaults> userDefaults;
extern ns::Ref<ns::FileManager> fileManager;
extern ns::Ref<ns::NotificationCenter> notificationCenter;
extern ns::Ref<ns::Bundle> bundle;
extern ns::Ref<ns::FontManager> fontManager;
extern ns::Ref<ns::DistributedNotificationCenter> distributedNotificationCenter;
extern ns::Ref<ns::Workspace> workspace;
extern ns::Ref<ns::Application> application;
extern ns::Ref<ns::ProcessInfo> processInfo;

}  // namespace basalt
