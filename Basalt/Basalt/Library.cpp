// The library instance, its globals, and the start-up that fills them and
// checks the bundle.
#include "Basalt/Basalt/Library.hpp"

#include <cstdlib>

#include "Basalt/Basalt/Alerts.hpp"
#include "Basalt/Basalt/BuildSettings.hpp"
#include "Basalt/Basalt/FeedbackAlerts.hpp"
#include "Basalt/Basalt/Log.hpp"
#include "Basalt/Basalt/SourceGroups.hpp"
#include "Basalt/Foundation+Halvern/FileAttributes.hpp"
#include "Basalt/Foundation+Halvern/FileListings.hpp"
#include "Basalt/Foundation+Halvern/PathAliases.hpp"
#include "platform/appkit/Application.hpp"
#include "platform/appkit/FontManager.hpp"
#include "platform/appkit/Workspace.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/ProcessInfo.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/UncaughtExceptions.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace basalt {

using ns::operator""_s;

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

constexpr const char* kDamagedBundleMessage =
    "This application is damaged. Either your download was damaged or you used a faulty program to extract the ZIP "
    "archive. Please re-download and make sure to use the ZIP decompression built into Mac OS X.";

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

// Creates the support folder, with the folders above it, when it is
// missing; whether that works is not looked at. A bundle without a name has
// no support folder: suppURL would stop the process for it, and any plain
// program (whose main bundle is its folder) would then fail to start.
void createSupportFolder() {
    if (!hv->appName()) return;
    const auto folder = hv->suppURL();
    if (!fileExists(folder)) fileManager->createDirectoryAtURL(folder, true, nullptr, nullptr);
}

// A shipping build keeps its assertions on purpose; anything else that
// keeps them says so.
void warnAboutBuild() {
    if (!kIsDebugBuild && kKeepsAssertions)
        hv_log_level(3, "Warning: you are not running in DEBUG mode but have not disabled assertions (NDEBUG)");
}

// Each entry of the private frameworks folder must have, at its top, a
// symbolic link named like it (Foo.framework/Foo): unpacking tools that
// turn links into copies leave a plain file there. A damaged bundle gets an
// alert, and the process ends.
void checkPrivateFrameworks() {
    const auto folder = bundle->privateFrameworksPath();
    const auto entries = dirContents(folder);
    if (!entries) return;
    for (const auto& entry : *entries) {
        const auto name = ns::cast<ns::String>(entry);
        if (fileIsAlias(makeString("%@/%@/%@", folder, name, name->stringByDeletingPathExtension()))) continue;
        alert_apptitled(ns::String::withUTF8(kDamagedBundleMessage), u"OK"_s, nullptr, nullptr);
        std::exit(0);
    }
}

}  // namespace

ns::Ref<Basalt> Basalt::init() {
    NS_ASSERT(!hv, "-[Basalt init]", kBasaltGroup);
    auto instance = std::make_shared<Basalt>(Construction{});
    hv = instance;
    fillPlatformGlobals();
    createSupportFolder();
    warnAboutBuild();
    ns::NSSetUncaughtExceptionHandler(exceptionHandler);
    checkPrivateFrameworks();
    NS_ASSERT(hv, "-[Basalt init]", kBasaltGroup);
    return instance;
}

std::string_view Basalt::className() const { return "Basalt"; }

}  // namespace basalt
