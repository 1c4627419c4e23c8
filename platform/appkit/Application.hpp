// The shared application object of the process: its event loop, which is
// the main thread's run loop, and its activation.
#pragma once

#include <atomic>
#include <cstddef>

#include "platform/foundation/Object.hpp"

namespace ns {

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

    std::string_view className() const override;

private:
    std::atomic<bool> running_{false};
    std::atomic<std::size_t> activations_{0};
};

}  // namespace ns
