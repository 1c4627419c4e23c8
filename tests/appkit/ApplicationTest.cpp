// The application's event loop: the main queue is served while it runs, and
// stop ends it from any thread.
#include <thread>

#include <gtest/gtest.h>

#include "platform/appkit/Application.hpp"
#include "platform/foundation/Dispatch.hpp"
#include "platform/foundation/Thread.hpp"

using namespace ns;

namespace {

TEST(Application, RunServesTheMainQueueUntilStopped) {
    const auto application = Application::sharedApplication();
    bool ranOnMain = false, runningMeanwhile = false;
    std::thread other([&] {
        dispatch_sync(dispatch_get_main_queue(), [&] {
            ranOnMain = Thread::isMainThread();
            runningMeanwhile = application->isRunning();
        });
        application->stop();
    });
    application->run();
    other.join();
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(runningMeanwhile);
    EXPECT_FALSE(application->isRunning());
}

TEST(Application, ActivationIsCounted) {
    const auto application = Application::sharedApplication();
    const auto before = application->activationCount();
    application->activateIgnoringOtherApps(true);
    EXPECT_EQ(application->activationCount(), before + 1);
}

}  // namespace
