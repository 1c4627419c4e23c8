// Serving one host: the channel's descriptors, the principal object, a
// reading thread that hands requests to the global queue, and the end.
#include "platform/findersync/ExtensionMain.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/appkit/Application.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/findersync/ChannelMessages.hpp"
#include "platform/findersync/ChannelOutput.hpp"
#include "platform/findersync/ChildProcesses.hpp"
#include "platform/findersync/FinderSync.hpp"
#include "platform/findersync/FinderSyncController.hpp"
#include "platform/findersync/LineReader.hpp"
#include "platform/findersync/PrincipalClass.hpp"
#include "platform/findersync/RequestThreads.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Dispatch.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/ShutdownSignals.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"

namespace ns {

namespace {

using namespace std::chrono_literals;
namespace channel = fi::channel;

constexpr std::u16string_view kFinderSyncPoint = u"com.apple.FinderSync";
// Requests read but not yet done, beyond which reading waits: a host that
// sends without bound cannot make the extension hold without limit.
constexpr std::size_t kMaximumRequestsInHand = 4096;
// How often the children of requests cut short are asked again to end, as
// a request may start one after the first call.
constexpr auto kChildSignalInterval = 50ms;
// How often the threads and the delayed answers are looked at while there
// are any.
constexpr auto kLookAgainInterval =
    std::min<std::chrono::milliseconds>(fi::RequestThreads::kStallInterval, fi::ChannelOutput::kMaximumDelay);
constexpr int kLookAgainMilliseconds = static_cast<int>(kLookAgainInterval.count());

// The request the calling thread serves, for the badges it sets.
thread_local std::optional<std::uint64_t> servedRequest;

class Diagnostics {
public:
    explicit Diagnostics(const char* argv0) {
        const std::string_view path = argv0 ? argv0 : "extension";
        program_ = std::string(path.substr(path.rfind('/') + 1));
    }
    void report(const std::string& text) const { std::fprintf(stderr, "%s: %s\n", program_.c_str(), text.c_str()); }

private:
    std::string program_;
};

struct ChannelDescriptors {
    int input = -1;
    int output = -1;
};

// Moves the channel off descriptors 0 and 1: child processes inherit
// /dev/null as their input, and anything written to standard output goes
// to standard error instead of into the channel.
Result<ChannelDescriptors> takeStandardStreams() {
    ChannelDescriptors channel{::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3), ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3)};
    const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (channel.input < 0 || channel.output < 0 || nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 ||
        ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return fail("the standard streams cannot be taken for the channel");
    ::close(nothing);
    return channel;
}

// The principal class the bundle names, if it is a Finder Sync extension.
Result<std::string> principalClassName() {
    const auto extension = Bundle::mainBundle()->infoDictionary()->objectForKeyAs<Dictionary>(u"NSExtension");
    if (!extension) return fail("the bundle's Info.plist has no NSExtension entry");
    const auto point = extension->objectForKeyAs<String>(u"NSExtensionPointIdentifier");
    if (!point || point->view() != kFinderSyncPoint) return fail("the bundle is not a Finder Sync extension");
    const auto principal = extension->objectForKeyAs<String>(u"NSExtensionPrincipalClass");
    if (!principal || principal->length() == 0) return fail("the bundle's NSExtension names no principal class");
    return utf8(principal);
}

// Requests read and not yet done. The count is kept without a lock; the
// lock is for the waits for it to reach 0.
class RequestsInHand {
public:
    void add() { count_.fetch_add(1, std::memory_order_relaxed); }
    void remove(std::size_t count = 1) {
        if (count_.fetch_sub(count, std::memory_order_acq_rel) != count) return;
        const std::lock_guard lock(mutex_);
        changed_.notify_all();
    }
    bool full() const { return count_.load(std::memory_order_relaxed) >= kMaximumRequestsInHand; }
    bool none() const { return count_.load(std::memory_order_acquire) == 0; }
    // Whether none is left within limit.
    template <class Duration>
    bool waitUntilNone(Duration limit) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return count_.load(std::memory_order_acquire) == 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<std::size_t> count_{0};
};

template <class Message>
void send(fi::ChannelOutput& output, const Diagnostics& diagnostics, const Message& message, bool moreSoon = false) {
    if (const auto line = channel::encode(channel::ExtensionMessage(message)))
        output.send(*line, moreSoon);
    else
        diagnostics.report("channel: a message was not sent: " + line.reason());
}

// What the controller learns goes to the host as it happens.
void forwardControllerChanges(fi::ChannelOutput& output, const Diagnostics& diagnostics) {
    fi::FinderSyncController::Observer observer;
    observer.directoryURLsChanged = [&](const Ref<Set>& urls) {
        channel::MonitoredFolders folders;
        for (const auto& url : urls->members()) folders.folders.push_back(cast<URL>(url));
        std::sort(folders.folders.begin(), folders.folders.end(), [](const Ref<URL>& a, const Ref<URL>& b) {
            return a->absoluteString()->view() < b->absoluteString()->view();
        });
        send(output, diagnostics, folders);
    };
    observer.badgeRegistered = [&](const fi::BadgeRegistration& registration) {
        const auto image = registration.image ? registration.image->path() : nullptr;
        send(output, diagnostics,
             channel::RegisteredBadge{registration.identifier, registration.label,
                                      image ? URL::fileURLWithPath(image, false) : nullptr});
    };
    observer.badgeSet = [&](const fi::BadgeAssignment& assignment) {
        send(output, diagnostics, channel::BadgeSet{assignment.identifier, assignment.url, servedRequest});
    };
    fi::FinderSyncController::defaultController()->setObserver(std::move(observer));
}

// The reading side: every line the host sends, until it closes the channel
// or a signal ends the extension.
class Server {
public:
    Server(const Diagnostics& diagnostics, fi::ChannelOutput& output, Ref<fi::FinderSync> principal,
           ChannelDescriptors channel, int signals)
        : diagnostics_(diagnostics),
          output_(output),
          principal_(std::move(principal)),
          input_(channel.input),
          signals_(signals) {}

    void serve() {
        fi::LineReader reader(input_);
        for (;;) {
            const bool reading = !requests_.full();
            pollfd watched[] = {{signals_, POLLIN, 0}, {reading ? input_ : -1, POLLIN, 0}};
            // While requests are in hand (they may wait for a thread, their
            // answers to be written), the wait is short, to look at them again.
            const bool looking = !requests_.none() || output_.hasDelayed();
            if (::poll(watched, 2, looking ? kLookAgainMilliseconds : -1) < 0 && errno != EINTR) break;
            lookAgain();
            if (ns::takeShutdownSignal(signals_) != 0) return cutShort();
            if (!reading || watched[1].revents == 0) continue;
            const auto fill = reader.fill();
            while (const auto line = reader.nextLine()) handle(*line);
            const bool ended = fill == fi::LineReader::Fill::EndOfFile || fill == fi::LineReader::Fill::Failed;
            if (ended && !reader.rest().empty()) handle(fi::LineReader::Line{reader.rest(), false});
            submitBatch();
            if (ended) break;
        }
        finishRequestsInHand();
    }

private:
    void handle(const fi::LineReader::Line& line) {
        ++lineNumber_;
        if (line.tooLong) return skip("longer than " + std::to_string(fi::LineReader::kMaximumLineBytes) + " bytes");
        auto message = channel::decodeHostMessage(line.text);
        if (!message) return skip(message.reason());
        std::visit([this](auto& each) { serveMessage(each); }, *message);
    }

    void skip(const std::string& why) {
        diagnostics_.report("channel: line " + std::to_string(lineNumber_) + " skipped: " + why);
    }

    void serveMessage(const channel::HostHello& hello) {
        if (hello.version != channel::kVersion)
            skip("the host speaks channel version " + std::to_string(hello.version) + ", this extension " +
                 std::to_string(channel::kVersion));
    }
    // The platform tells the principal on the main thread.
    void serveMessage(const channel::BeginObserving& begin) {
        dispatch_async(dispatch_get_main_queue(), [principal = principal_, folder = begin.folder] {
            principal->beginObservingDirectoryAtURL(folder);
        });
    }
    void serveMessage(const channel::EndObserving& end) {
        dispatch_async(dispatch_get_main_queue(), [principal = principal_, folder = end.folder] {
            principal->endObservingDirectoryAtURL(folder);
        });
    }
    // Requests read together are handed to the threads together.
    void serveMessage(const channel::BadgeRequest& request) {
        requests_.add();
        batch_.emplace_back([this, request] {
            servedRequest = request.id;
            principal_->requestBadgeIdentifierForURL(request.url);
            servedRequest.reset();
            // While more requests wait, the answer may go out with theirs.
            send(output_, diagnostics_, channel::RequestDone{request.id}, threads_.hasWaiting());
            requests_.remove();
        });
    }
    void submitBatch() {
        if (!batch_.empty()) threads_.submit(std::move(batch_));
        batch_.clear();
    }

    // The host has closed the channel: the requests in hand are finished,
    // unless a signal cuts them short meanwhile.
    void finishRequestsInHand() {
        while (!requests_.waitUntilNone(kLookAgainInterval)) {
            lookAgain();
            if (ns::takeShutdownSignal(signals_) != 0) return cutShort();
        }
    }

    void lookAgain() {
        threads_.startThreadIfStalled();
        output_.flushDelayed();
    }

    // Nothing more is read, requests not yet started are dropped, and the
    // tools the others wait for are stopped, so they end without an answer.
    void cutShort() {
        requests_.remove(threads_.discardWaiting());
        do {
            fi::signalChildProcesses(SIGTERM);
        } while (!requests_.waitUntilNone(kChildSignalInterval));
    }

    const Diagnostics& diagnostics_;
    fi::ChannelOutput& output_;
    Ref<fi::FinderSync> principal_;
    int input_;
    int signals_;
    RequestsInHand requests_;
    std::vector<fi::RequestThreads::Work> batch_;
    fi::RequestThreads threads_;
    std::uint64_t lineNumber_ = 0;
};

}  // namespace

int NSExtensionMain(int /*argc*/, char* argv[]) {
    const Diagnostics diagnostics(argv ? argv[0] : nullptr);
    const auto className = principalClassName();
    if (!className) {
        diagnostics.report(className.reason());
        return 1;
    }
    const auto channelDescriptors = takeStandardStreams();
    if (!channelDescriptors) {
        diagnostics.report(channelDescriptors.reason());
        return 1;
    }
    // A host that went away makes writes fail instead of ending the process.
    ::signal(SIGPIPE, SIG_IGN);
    // Blocked before any thread starts, so that every thread has them blocked.
    const int signals = ns::blockShutdownSignals();

    fi::ChannelOutput output(channelDescriptors->output);
    send(output, diagnostics, channel::ExtensionHello{channel::kVersion, *className});
    forwardControllerChanges(output, diagnostics);
    auto principal = fi::makePrincipal(*className);
    if (!principal) {
        diagnostics.report("no principal class is named " + *className);
        return 1;
    }
    send(output, diagnostics, channel::Ready{});

    Server server(diagnostics, output, principal, *channelDescriptors, signals);
    std::thread reading([&server] {
        server.serve();
        Application::sharedApplication()->stop();
    });
    Application::sharedApplication()->run();
    reading.join();

    const auto defaults = UserDefaults::standardUserDefaults();
    channel::Closing closing{defaults->synchronize(), {}};
    if (!closing.preferencesSaved) {
        const auto unsaved = defaults->unsavedKeys();
        for (const auto& key : unsaved->objects()) closing.unsavedKeys.push_back(cast<String>(key));
    }
    send(output, diagnostics, closing);
    output.flush();
    fi::FinderSyncController::defaultController()->setObserver({});
    return 0;
}

}  // namespace ns
