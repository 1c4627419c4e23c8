// The library instance, its globals, and the start-up that fills them.
#include "Basalt/Basalt/Library.hpp"

#include "Basalt/Basalt/SourceGroups.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/FontManager.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/ProcessInfo.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace basalt {

ns::Ref<Basalt> hv;
ns::Ref<ns::UserDefaults> userDefaults;
ns::Ref<ns::FileManager> fileManager;
ns::Ref<ns::NotificationCenter> notificationCenter;
ns::Ref<ns::Bundle> bundle;
ns::Ref<ns::FontManager> fontManager;
ns::Ref<ns::DistributedNotificationCenter> distributedNotificationCenter;
ns::Ref<ns::Workspace> workspace;
ns::Ref<ns::Application> application;
ns::Ref<ns::ProcessInfo> processInfo;

namespace {

void fillPlatformGlobals() {
    userDefaults = ns::UserDefaults::standardUserDefaults();
    fileManager = ns::FileManager::defaultManager();
    notificationCenter = ns::NotificationCenter::defaultCenter();
    bundle = ns::Bundle::mainBundle();
    fontManager = ns::FontManager::sharedFontManager();
    distributedNotificationCenter = ns::DistributedNotificationCenter::defaultCenter();
    workspace = ns::Workspace::sharedWorkspace();
    application = ns::Application::sharedApplication();
    processInfo = ns::ProcessInfo::processInfo();
}

}  // namespace

ns::Ref<Basalt> Basalt::init() {
    NS_ASSERT(!hv, "-[Basalt init]", kBasaltGroup);
    auto instance = std::make_shared<Basalt>(Construction{});
    hv = instance;
    fillPlatformGlobals();
    NS_ASSERT(hv, "-[Basalt init]", kBasaltGroup);
    return instance;
}

std::string_view Basalt::className() const { return "Basalt"; }

}  // namespace basalt
