// Requests under ids, answers as they come, and starting the extension again.
#include "platform/findersync/ExtensionHost.hpp"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>

#include "platform/findersync/ExtensionProcess.hpp"
#include "platform/findersync/Overloaded.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace fi {

namespace {

// Waits until one of the descriptors is ready, or for at most timeout
// milliseconds (-1: no limit); interrupted waits end early, which the
// caller's loop takes as a wake-up with nothing to do.
void waitFor(pollfd* descriptors, nfds_t count, int timeout = -1) {
    if (::poll(descriptors, count, timeout) < 0 && errno != EINTR) descriptors[0].revents = POLLERR;
}

std::string inSeconds(std::chrono::milliseconds time) {
    const auto tenths = (time.count() + 50) / 100;
    return std::to_string(tenths / 10) + (tenths % 10 != 0 ? "." + std::to_string(tenths % 10) : "") + " s";
}

}  // namespace

ns::Result<std::unique_ptr<ExtensionHost>> ExtensionHost::start(std::string bundlePath, Events events,
                                                                unsigned restarts,
                                                                std::chrono::milliseconds readyWithin) {
    std::unique_ptr<ExtensionHost> host(
        new ExtensionHost(std::move(bundlePath), std::move(events), restarts, readyWithin));
    if (auto launched = host->launch(); !launched) return launched.failure();
    return host;
}

ExtensionHost::ExtensionHost(std::string bundlePath, Events events, unsigned restarts,
                             std::chrono::milliseconds readyWithin)
    : bundlePath_(std::move(bundlePath)),
      events_(std::move(events)),
      restartsLeft_(restarts),
      readyWithin_(readyWithin) {}

ExtensionHost::~ExtensionHost() = default;

ns::Result<void> ExtensionHost::launch() {
    for (;;) {
        auto process = ExtensionProcess::launch(bundlePath_);
        if (!process) return process.failure();
        process_ = std::move(*process);
        ready_ = false;
        folders_.clear();
        badges_.clear();
        process_->send(channel::HostHello{});
        const auto deadline = std::chrono::steady_clock::now() + readyWithin_;
        bool tooSlow = false;
        while (!ready_ && !process_->ended() && versionProblem_.empty()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                tooSlow = true;
                break;
            }
            pollfd watched{process_->descriptor(), process_->pollEvents(), 0};
            waitFor(&watched, 1, static_cast<int>(left.count()));
            process_->transfer();
            for (auto& message : process_->takeMessages()) handle(message);
        }
        if (!versionProblem_.empty()) return ns::fail(versionProblem_);
        if (ready_) break;
        if (tooSlow) process_->signal(SIGKILL);
        const auto ended = process_->waitForEnd();
        const auto why = tooSlow ? "was not ready within " + inSeconds(readyWithin_) : ended + " before it was ready";
        if (restartsLeft_ == 0) return ns::fail("the extension " + why);
        --restartsLeft_;
        if (events_.restarting) events_.restarting(why);
    }
    // A process started again is told what its predecessor was.
    for (const auto& folder : observed_) process_->send(channel::BeginObserving{folder});
    for (const auto& [id, request] : inHand_) process_->send(channel::BadgeRequest{id, request.url});
    return {};
}

ns::Result<void> ExtensionHost::relaunch(const std::string& why) {
    if (restartsLeft_ == 0) return ns::fail("the extension " + why + ", for the second time");
    --restartsLeft_;
    if (events_.restarting) events_.restarting(why);
    for (auto& [id, request] : inHand_) request.badge = nullptr;
    return launch();
}

void ExtensionHost::beginObserving(const ns::Ref<ns::URL>& folder) {
    observed_.push_back(folder);
    process_->send(channel::BeginObserving{folder});
}

void ExtensionHost::endObserving(const ns::Ref<ns::URL>& folder) {
    std::erase_if(observed_, [&](const ns::Ref<ns::URL>& each) { return ns::isEqual(each, folder); });
    process_->send(channel::EndObserving{folder});
}

std::uint64_t ExtensionHost::requestBadge(const ns::Ref<ns::URL>& url) {
    const auto id = nextId_++;
    inHand_.emplace(id, Request{url, nullptr});
    process_->send(channel::BadgeRequest{id, url});
    return id;
}

ns::Result<ExtensionHost::Served> ExtensionHost::serve(int wakeDescriptor) {
    if (finished()) return Served::Working;
    pollfd watched[] = {{process_->descriptor(), process_->pollEvents(), 0}, {wakeDescriptor, POLLIN, 0}};
    waitFor(watched, wakeDescriptor < 0 ? 1 : 2);
    process_->transfer();
    auto served = deliver();
    if (served && *served == Served::Working && wakeDescriptor >= 0 && watched[1].revents != 0) return Served::Woken;
    return served;
}

ns::Result<ExtensionHost::Served> ExtensionHost::deliver() {
    for (auto& message : process_->takeMessages()) handle(message);
    if (!process_->ended()) return Served::Working;
    const auto why = process_->waitForEnd();
    if (closed_) {
        if (!closingReceived_) {
            closing_.preferencesSaved = false;
            std::fprintf(stderr, "extension channel: the extension %s before its last message\n", why.c_str());
        }
        return Served::Working;
    }
    if (auto relaunched = relaunch(why); !relaunched) return relaunched.failure();
    return Served::Working;
}

void ExtensionHost::handle(channel::ExtensionMessage& message) {
    std::visit(Overloaded{
                   [&](const channel::ExtensionHello& hello) {
                       if (hello.version != channel::kVersion)
                           versionProblem_ = "the extension speaks version " + std::to_string(hello.version) +
                                             " of the channel, this host version " + std::to_string(channel::kVersion);
                   },
                   [&](channel::MonitoredFolders& folders) { folders_ = std::move(folders.folders); },
                   [&](channel::RegisteredBadge& badge) { badges_.push_back(std::move(badge)); },
                   [&](const channel::Ready&) { ready_ = true; },
                   [&](const channel::BadgeSet& badge) {
                       // A badge set outside a request of this host has
                       // nobody to go to.
                       const auto found = badge.request ? inHand_.find(*badge.request) : inHand_.end();
                       if (found != inHand_.end()) found->second.badge = badge.identifier;
                   },
                   [&](const channel::RequestDone& done) {
                       const auto found = inHand_.find(done.id);
                       if (found == inHand_.end()) return;
                       const Request request = std::move(found->second);
                       inHand_.erase(found);
                       const bool hasBadge = request.badge && request.badge->length() > 0;
                       if (events_.answered) events_.answered(done.id, request.url, hasBadge ? request.badge : nullptr);
                   },
                   [&](channel::Closing& closing) {
                       closing_ = std::move(closing);
                       closingReceived_ = true;
                   },
               },
               message);
}

void ExtensionHost::close() {
    closed_ = true;
    process_->closeChannel();
}

bool ExtensionHost::finished() const { return closed_ && process_->ended(); }

void ExtensionHost::interrupt() { process_->signal(SIGTERM); }

pid_t ExtensionHost::processIdentifier() const { return process_->processIdentifier(); }

}  // namespace fi
