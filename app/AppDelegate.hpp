// The host application's delegate: made from the main interface resource,
// which connects its window, the application's main window. The application
// has nothing to do when it launches or terminates: its bundle carries the
// file-browser extension, and that is its whole job.
#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "platform/appkit/Application.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {
class Window;
}

class AppDelegate final : public ns::Object, public ns::ApplicationDelegate {
public:
    // The main window while something else keeps it (the application, while
    // it is shown); absent once it is gone. Safe from any thread.
    ns::Ref<ns::Window> window() const { return window_.load().lock(); }
    void setWindow(const ns::Ref<ns::Window>& window) { window_.store(window); }

    void applicationDidFinishLaunching(const ns::Ref<ns::Notification>& notification) override;
    void applicationWillTerminate(const ns::Ref<ns::Notification>& notification) override;

    std::string_view className() const override;

private:
    std::atomic<std::weak_ptr<ns::Window>> window_;
};
