// The shared application object over the main run loop.
#include "platform/appkit/Application.hpp"

#include <algorithm>

#include "platform/appkit/Action.hpp"
#include "platform/appkit/AlertPresenter.hpp"
#include "platform/appkit/Menu.hpp"
#include "platform/appkit/TextWindow.hpp"
#include "platform/appkit/Window.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/MessageSending.hpp"
#include "platform/foundation/NotificationCenter.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Thread.hpp"

namespace ns {

namespace {

// The actions an interface resource can send the application by name.
void registerActions() {
    registerMethods(MethodTable<Application>()
                        .method(u"terminate:",
                                [](Application& application, MessageArguments arguments) -> Ref<Object> {
                                    application.terminate(arguments[0]);
                                    return nullptr;
                                })
                        .method(u"orderFrontStandardAboutPanel:",
                                [](Application& application, MessageArguments arguments) -> Ref<Object> {
                                    application.orderFrontStandardAboutPanel(arguments[0]);
                                    return nullptr;
                                }));
}

Ref<Notification> postNotification(std::u16string_view name, const Ref<Application>& application) {
    auto notification = std::make_shared<Notification>(String::withUnits(name), application, nullptr);
    NotificationCenter::defaultCenter()->postNotificationName(notification->name(), application);
    return notification;
}

Ref<String> infoText(std::u16string_view key) {
    return cast<String>(Bundle::mainBundle()->objectForInfoDictionaryKey(key));
}

}  // namespace

Ref<Application> Application::sharedApplication() {
    static const auto instance = [] {
        registerActions();
        return std::make_shared<Application>();
    }();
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

void Application::finishLaunching() {
    terminating_ = false;
    const auto notification = postNotification(NSApplicationDidFinishLaunchingNotification, sharedApplication());
    if (auto* delegate = dynamic_cast<ApplicationDelegate*>(this->delegate().get()))
        delegate->applicationDidFinishLaunching(notification);
}

void Application::terminate(const Ref<Object>&) {
    if (terminating_) return;
    terminating_ = true;
    const auto notification = postNotification(NSApplicationWillTerminateNotification, sharedApplication());
    if (auto* delegate = dynamic_cast<ApplicationDelegate*>(this->delegate().get()))
        delegate->applicationWillTerminate(notification);
    stop();
}

void Application::setMainMenu(const Ref<Menu>& menu) {
    mainMenu_ = menu;
    AlertPresenter::current()->showMenu(menu);
}

bool Application::sendAction(const Action& action, const Ref<Object>& target, const Ref<Object>& sender) {
    if (target) return action.perform(*target, sender);
    if (action.perform(*this, sender)) return true;
    const auto delegate = this->delegate();
    return delegate && action.perform(*delegate, sender);
}

void Application::orderFrontStandardAboutPanel(const Ref<Object>&) {
    if (!aboutPanel_) {
        const auto name = infoText(u"CFBundleName");
        const auto shortVersion = infoText(u"CFBundleShortVersionString");
        const auto version = infoText(u"CFBundleVersion");
        std::vector<Ref<String>> lines;
        if (name) lines.push_back(name);
        if (shortVersion || version) {
            std::u16string line = u"Version ";
            line += (shortVersion ? shortVersion : version)->view();
            if (shortVersion && version) line += u" (" + std::u16string(version->view()) + u")";
            lines.push_back(String::withUnits(std::move(line)));
        }
        if (const auto copyright = infoText(u"NSHumanReadableCopyright")) lines.push_back(copyright);
        auto title = String::withUnits(u"About " + std::u16string(name ? name->view() : u""));
        aboutPanel_ = windowWithLines(title, makeRect(0, 0, 285, 160),
                                      NSWindowStyleMaskTitled | NSWindowStyleMaskClosable, lines);
        aboutPanel_->setReleasedWhenClosed(false);
    }
    aboutPanel_->makeKeyAndOrderFront(nullptr);
}

void Application::activateIgnoringOtherApps(bool) { ++activations_; }

void Application::beginSheet(const Ref<Window>& sheet, const Ref<Window>& window, SheetDidEndHandler didEnd,
                             void* contextInfo) {
    if (!window) return;
    Window::SheetCompletionHandler handler;
    if (didEnd)
        handler = [sheet, didEnd = std::move(didEnd), contextInfo](NSModalResponse returnCode) {
            didEnd(sheet, returnCode, contextInfo);
        };
    window->queueSheet(Window::Sheet{sheet, std::move(handler), false});
    modalWindow_ = sheet;
}

void Application::endSheet(const Ref<Window>& sheet, NSModalResponse returnCode) {
    if (!sheet) return;
    if (modalWindow() == sheet) modalWindow_.reset();
    if (const auto parent = sheet->sheetParent()) parent->endSheet(sheet, returnCode);
}

void Application::keepWindow(const Ref<Window>& window) {
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void Application::letGoOfWindow(const Ref<Window>& window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

std::string_view Application::className() const { return "NSApplication"; }

}  // namespace ns
