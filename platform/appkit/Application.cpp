// The shared application object over the main run loop.
#include "platform/appkit/Application.hpp"

#include <algorithm>

#include "platform/appkit/Window.hpp"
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
