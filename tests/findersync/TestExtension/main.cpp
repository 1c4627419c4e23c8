// TestSync: an extension for the tests of the channel, whose principal
// object answers each request by the name of the item asked about:
//
//   *.app              the badge "green"
//   slow-*             no badge, after 300 ms
//   together-<N>-*     "green" once N such requests are being served at
//                      once, "red" when they are not within 10 seconds
//   die                the process ends by SIGKILL
//   die-once           the same, unless the item exists (it is made first)
//   tool-*             runs /bin/sleep for 30 seconds, makes the item once
//                      it started, and answers "red" when the tool was
//                      stopped by a signal, "green" when it ran to its end
//
// It monitors /monitored and registers "green" (with its image) and "red"
// (whose image is missing); with TESTSYNC_HANG set it never gets that far.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/appkit/Image.hpp"
#include "platform/findersync/ExtensionMain.hpp"
#include "platform/findersync/FinderSync.hpp"
#include "platform/findersync/FinderSyncController.hpp"
#include "platform/findersync/PrincipalClass.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Task.hpp"
#include "platform/foundation/URL.hpp"

namespace {

using ns::operator""_s;

void setBadge(const char* badge, const ns::Ref<ns::URL>& url) {
    fi::FinderSyncController::defaultController()->setBadgeIdentifier(ns::String::withUTF8(badge), url);
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
void make(const std::string& path) { std::ofstream(path).put('\n'); }

class TestSync final : public fi::FinderSync {
public:
    TestSync() {
        if (std::getenv("TESTSYNC_HANG")) std::this_thread::sleep_for(std::chrono::hours(1));
        const auto controller = fi::FinderSyncController::defaultController();
        controller->setDirectoryURLs(ns::Set::withObjects({ns::URL::fileURLWithPath(u"/monitored"_s, true)}));
        controller->setBadgeImage(ns::Image::imageNamed(u"green"_s), u"Green"_s, u"green"_s);
        controller->setBadgeImage(ns::Image::imageNamed(u"red"_s), u"Red"_s, u"red"_s);
    }

    void requestBadgeIdentifierForURL(const ns::Ref<ns::URL>& url) override {
        const std::string path = ns::fileSystemRepresentation(url->path()).value_or("");
        const std::string name = path.substr(path.rfind('/') + 1);
        if (name.ends_with(".app")) {
            setBadge("green", url);
        } else if (name.starts_with("slow-")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        } else if (name.starts_with("together-")) {
            setBadge(cameTogether(std::stoul(name.substr(9))) ? "green" : "red", url);
        } else if (name == "die" || (name == "die-once" && !exists(path))) {
            if (name == "die-once") make(path);
            ::kill(::getpid(), SIGKILL);
        } else if (name == "die-once") {
            setBadge("red", url);
        } else if (name.starts_with("tool-")) {
            setBadge(runTool(path) ? "green" : "red", url);
        }
    }

private:
    bool cameTogether(std::size_t count) {
        std::unique_lock lock(mutex_);
        ++together_;
        arrived_.notify_all();
        return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return together_ >= count; });
    }

    // Whether the tool ran to its end.
    static bool runTool(const std::string& marker) {
        const auto task = ns::Task::task();
        task->setLaunchPath(u"/bin/sleep"_s);
        task->setArguments(ns::Array::withObjects({u"30"_s}));
        task->launch();
        make(marker);
        task->waitUntilExit();
        return task->terminationReason() == ns::TaskTerminationReason::Exit;
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::size_t together_ = 0;
};

const fi::PrincipalClass<TestSync> kPrincipalClass("TestSync");

}  // namespace

int main(int argc, char* argv[]) { return ns::NSExtensionMain(argc, argv); }
