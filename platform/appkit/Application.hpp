// The shared application object of the process: its event loop, which is
// the main thread's run loop, its delegate and main menu, the actions sent
// to it, its activation, the windows it keeps, and the older interface for
// sheets.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/appkit/ModalResponse.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

class Action;
class Menu;
class Notification;
class Window;

inline constexpr std::u16string_view NSApplicationDidFinishLaunchingNotification =
    u"NSApplicationDidFinishLaunchingNotification";
inline constexpr std::u16string_view NSApplicationWillTerminateNotification = u"NSApplicationWillTerminateNotification";

// The application delegate's methods. Both are optional on the platform, so
// each does nothing unless a delegate overrides it. Each gets the
// notification of the same name that the application posts.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching(const Ref<Notification>& /*notification*/) {}
    virtual void applicationWillTerminate(const Ref<Notification>& /*notification*/) {}
};

class Application final : public Object {
public:
    static Ref<Application> sharedApplication();

    // Runs the main run loop until stop is called: the main queue's blocks,
    // timers and sources are served meanwhile. Called on the main thread.
    void run();
    // Makes run return; callable from any thread.
    void stop();
    bool isRunning() const { return running_; }

    // The delegate is not kept: whoever sets it keeps it alive. It is told
    // through ApplicationDelegate when it derives from it.
    Ref<Object> delegate() const { return delegate_.lock(); }
    void setDelegate(const Ref<Object>& delegate) { delegate_ = delegate; }
    // Posts NSApplicationDidFinishLaunchingNotification and tells the
    // delegate, once the application is ready to run.
    void finishLaunching();
    // The quit command: posts NSApplicationWillTerminateNotification, tells
    // the delegate, and stops the event loop, so that run returns once the
    // work in hand is done. Also sent by name, "terminate:". Main thread.
    void terminate(const Ref<Object>& sender);

    // The menu bar's menus; setting it hands it to the current presenter,
    // which offers its commands to a user.
    const Ref<Menu>& mainMenu() const noexcept { return mainMenu_; }
    void setMainMenu(const Ref<Menu>& menu);
    // Sends action with sender to target or, without one, to the first of
    // the application and its delegate that has its method. False when
    // nothing took it.
    bool sendAction(const Action& action, const Ref<Object>& target, const Ref<Object>& sender);
    // Shows the window about the application: its name, version and
    // copyright from the main bundle's Info.plist. Also sent by name,
    // "orderFrontStandardAboutPanel:".
    void orderFrontStandardAboutPanel(const Ref<Object>& sender);

    // Brings the application in front of the others. Without a window
    // system there is nothing to bring forward; the request is counted, so
    // that tests can see it was made.
    void activateIgnoringOtherApps(bool flag);
    std::size_t activationCount() const { return activations_; }

    // The windows the application keeps, in the order they were first
    // shown: each from the first time it is ordered in until it is closed,
    // if it is released when closed. Main thread only, like the windows.
    const std::vector<Ref<Window>>& windows() const noexcept { return windows_; }

    // The older sheet interface, in which the modal delegate and its
    // selector are one callable: didEnd (which may be empty) gets the sheet,
    // the return code and contextInfo when the sheet ends. The sheet is
    // attached to window and shown as by Window::beginSheet; ending it
    // detaches it but leaves it shown until it is ordered out. Meanwhile the
    // sheet is the application's modal window.
    using SheetDidEndHandler =
        std::function<void(const Ref<Window>& sheet, NSModalResponse returnCode, void* contextInfo)>;
    void beginSheet(const Ref<Window>& sheet, const Ref<Window>& window, SheetDidEndHandler didEnd, void* contextInfo);
    void endSheet(const Ref<Window>& sheet) { endSheet(sheet, NSModalResponseStop); }
    void endSheet(const Ref<Window>& sheet, NSModalResponse returnCode);
    // The sheet of the older interface that has not yet ended, or absent.
    Ref<Window> modalWindow() const { return modalWindow_.lock(); }

    std::string_view className() const override;

private:
    friend class Window;
    void keepWindow(const Ref<Window>& window);
    void letGoOfWindow(const Ref<Window>& window);

    std::vector<Ref<Window>> windows_;
    std::weak_ptr<Window> modalWindow_;
    std::weak_ptr<Object> delegate_;
    Ref<Menu> mainMenu_;
    Ref<Window> aboutPanel_;
    bool terminating_ = false;
    std::atomic<bool> running_{false};
    std::atomic<std::size_t> activations_{0};
};

}  // namespace ns
