// The shared application object of the process: its event loop, which is
// the main thread's run loop, its activation, the windows it keeps, and the
// older interface for sheets.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/appkit/ModalResponse.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

class Window;

class Application final : public Object {
public:
    static Ref<Application> sharedApplication();

    // Runs the main run loop until stop is called: the main queue's blocks,
    // timers and sources are served meanwhile. Called on the main thread.
    void run();
    // Makes run return; callable from any thread.
    void stop();
    bool isRunning() const { return running_; }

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
    std::atomic<bool> running_{false};
    std::atomic<std::size_t> activations_{0};
};

}  // namespace ns
