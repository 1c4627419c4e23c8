// Questions go to the provider's thread through a queue and an eventfd that
// wakes it wherever it waits; answers come back through a second queue that
// one idle callback on the main context empties, however many arrived.
// Answers asked ahead are held in the shared state, where the context's
// thread takes them without waiting for the provider's thread.
#include "integrations/nautilus/BadgeProvider.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "integrations/nautilus/BundleFingerprint.hpp"
#include "integrations/nautilus/EmblemName.hpp"
#include "integrations/nautilus/FolderVisits.hpp"
#include "integrations/nautilus/HeldAnswers.hpp"
#include "platform/findersync/ExtensionHost.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace pelloray::nautilus {

namespace {

using Clock = std::chrono::steady_clock;

// Folders shown side by side, each visited at once.
constexpr std::size_t kFoldersVisited = 4;
// Bundles asked ahead about in one turn of the provider's thread, between
// which the channel is served: the answers start coming while a large
// folder is still being asked about.
constexpr std::size_t kAheadPerTurn = 64;

}  // namespace

struct BadgeProvider::Shared {
    Shared(GMainContext* mainContext, BadgeProvider* provider, const Limits& limits)
        : context(mainContext), owner(provider), held(limits.answersAhead, limits.visit) {}

    GMainContext* context;
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);  // written for each question and for the end
    BadgeProvider* owner;                                 // the context's thread only

    std::mutex mutex;
    std::vector<std::pair<Ticket, std::string>> asked;     // paths, for the thread
    std::vector<std::pair<Ticket, std::string>> answered;  // emblems, for the context
    HeldAnswers held;                                      // asked ahead, for either
    bool aheadAtBound = false;                             // the thread waits for room to ask ahead
    GSource* delivery = nullptr;                           // attached to the context while answers wait
    bool stopping = false;

    ~Shared() {
        if (delivery) {
            g_source_destroy(delivery);
            g_source_unref(delivery);
        }
        if (wake >= 0) ::close(wake);
    }

    void wakeThread() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wake, &one, sizeof one);
    }
    void drainWake() const {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read(wake, &count, sizeof count);
    }

    // The emblem held for path, if its bundle has not changed since it was
    // asked about. The bundle's status is read outside the lock. An answer
    // taken makes room to ask ahead about one more bundle: the thread is
    // woken for it when it waits for room.
    std::optional<std::string> takeHeld(const std::string& path) {
        std::optional<HeldAnswers::Answer> answer;
        bool makesRoom = false;
        {
            std::lock_guard lock(mutex);
            answer = held.take(path, Clock::now());
            makesRoom = answer && std::exchange(aheadAtBound, false);
        }
        if (makesRoom) wakeThread();
        if (!answer || answer->fingerprint != fingerprintOf(path)) return std::nullopt;
        return std::move(answer->emblem);
    }
};

// The provider's thread: starts the extension when the first question
// comes, passes questions on and answers back, and asks ahead about the
// bundles of the folders being visited, until it is told to end.
class BadgeProvider::ExtensionThread {
public:
    ExtensionThread(std::string bundle, std::shared_ptr<BadgeProvider::Shared> shared, const Limits& limits)
        : bundle_(std::move(bundle)),
          shared_(std::move(shared)),
          answersAhead_(limits.answersAhead),
          visits_(kFoldersVisited, limits.visit) {}

    void run() {
        for (;;) {
            auto [asked, stopping] = take();
            if (stopping) break;
            if (!asked.empty() && !host_ && !failed_) start();
            const auto now = Clock::now();
            for (auto& [ticket, path] : asked) ask(ticket, std::move(path), now);
            const bool moreAhead = askAhead(now);
            if (host_ && !failed_) {
                serveOnce(moreAhead);
            } else {
                waitForWake();
            }
        }
        end();
    }

private:
    // A request in the extension's hands, by the bundle's path.
    struct Request {
        std::uint64_t id = 0;
        std::vector<BadgeProvider::Ticket> tickets;  // none while it is only asked ahead
        BundleFingerprint fingerprint = 0;           // the bundle when asked ahead
    };

    std::pair<std::vector<std::pair<BadgeProvider::Ticket, std::string>>, bool> take() {
        std::lock_guard lock(shared_->mutex);
        shared_->held.expire(Clock::now());
        return {std::exchange(shared_->asked, {}), shared_->stopping};
    }

    void start() {
        fi::ExtensionHost::Events events;
        events.answered = [this](std::uint64_t id, const ns::Ref<ns::URL>&, const ns::Ref<ns::String>& badge) {
            answered(id, emblemFor(badge));
        };
        events.restarting = [](const std::string& why) {
            g_warning("Pelloray: the extension %s; starting it again", why.c_str());
        };
        auto host = fi::ExtensionHost::start(bundle_, std::move(events));
        if (!host) return giveUp(host.reason());
        host_ = std::move(*host);
    }

    // A question of the browser's: answered from what is held, or joined to
    // the request for its bundle in hand, or asked.
    void ask(BadgeProvider::Ticket ticket, std::string path, Clock::time_point now) {
        if (failed_) return answer(ticket, {});
        visits_.asked(path, now);
        if (auto emblem = shared_->takeHeld(path)) return answer(ticket, std::move(*emblem));
        if (const auto found = requests_.find(path); found != requests_.end()) {
            if (found->second.tickets.empty()) --inFlightAhead_;
            found->second.tickets.push_back(ticket);
            return;
        }
        request(std::move(path), Request{0, {ticket}, 0});
    }

    // Asks ahead about the next bundles of the folders visited, as long as
    // the answers ahead stay within their bound; answers whether there are
    // more to ask about in the next turn.
    bool askAhead(Clock::time_point now) {
        if (!host_ || failed_) return false;
        for (std::size_t turn = 0; turn < kAheadPerTurn; ++turn) {
            if (atBound()) return false;
            auto path = visits_.nextBundle(now);
            if (!path) return false;
            if (requests_.contains(*path) || isHeld(*path)) continue;
            const auto fingerprint = fingerprintOf(*path);
            request(std::move(*path), Request{0, {}, fingerprint});
            ++inFlightAhead_;
        }
        return true;
    }

    void request(std::string path, Request request) {
        const auto url = ns::URL::fileURLWithPath(ns::String::withFileSystemRepresentation(path), true);
        request.id = host_->requestBadge(url);
        pathsById_.emplace(request.id, path);
        requests_.emplace(std::move(path), std::move(request));
    }

    void answered(std::uint64_t id, std::string emblem) {
        const auto path = pathsById_.find(id);
        if (path == pathsById_.end()) return;
        const auto found = requests_.find(path->second);
        Request request = std::move(found->second);
        if (request.tickets.empty()) {
            --inFlightAhead_;
            std::lock_guard lock(shared_->mutex);
            shared_->held.add(path->second, HeldAnswers::Answer{std::move(emblem), request.fingerprint}, Clock::now());
        } else {
            for (const auto ticket : request.tickets) answer(ticket, emblem);
        }
        requests_.erase(found);
        pathsById_.erase(path);
    }

    // Whether the answers ahead fill their bound; if so, the next answer
    // taken wakes the thread.
    bool atBound() const {
        std::lock_guard lock(shared_->mutex);
        shared_->aheadAtBound = inFlightAhead_ + shared_->held.size() >= answersAhead_;
        return shared_->aheadAtBound;
    }
    bool isHeld(const std::string& path) const {
        std::lock_guard lock(shared_->mutex);
        return shared_->held.contains(path);
    }

    // With more to ask ahead about, the wait is cut short: what is ready
    // moves, and the next turn follows at once.
    void serveOnce(bool moreAhead) {
        if (moreAhead) shared_->wakeThread();
        const auto served = host_->serve(shared_->wake);
        if (!served) return giveUp(served.reason());
        if (*served == fi::ExtensionHost::Served::Woken) shared_->drainWake();
    }

    void waitForWake() const {
        pollfd watched{shared_->wake, POLLIN, 0};
        if (::poll(&watched, 1, -1) > 0) shared_->drainWake();
    }

    // No extension to ask: what is in hand, and every later question, is
    // answered without a badge.
    void giveUp(const std::string& why) {
        g_warning("Pelloray: no badges: %s", why.c_str());
        failed_ = true;
        for (const auto& [path, request] : requests_)
            for (const auto ticket : request.tickets) answer(ticket, {});
        requests_.clear();
        pathsById_.clear();
        inFlightAhead_ = 0;
    }

    std::string emblemFor(const ns::Ref<ns::String>& badge) const {
        if (!badge) return {};
        for (const auto& registered : host_->badges())
            if (ns::isEqual(registered.identifier, badge)) return emblemNameForImage(registered.image);
        return {};
    }

    void answer(BadgeProvider::Ticket ticket, std::string emblem) {
        std::lock_guard lock(shared_->mutex);
        shared_->answered.emplace_back(ticket, std::move(emblem));
        if (shared_->delivery) return;
        // An idle source of the context, never g_main_context_invoke: that
        // would run the delivery on this thread whenever the context's own
        // thread is not in its loop. A source still waiting when the
        // provider ends is destroyed with the shared state.
        shared_->delivery = g_idle_source_new();
        g_source_set_priority(shared_->delivery, G_PRIORITY_DEFAULT);
        g_source_set_callback(shared_->delivery, &BadgeProvider::deliver, shared_.get(), nullptr);
        g_source_attach(shared_->delivery, shared_->context);
    }

    // Nobody waits for answers any more: the extension cuts short what it
    // has in hand, and ends.
    void end() {
        if (!host_ || failed_) return;
        host_->close();
        if (host_->requestsInHand() != 0) host_->interrupt();
        while (!host_->finished())
            if (!host_->serve()) break;
    }

    std::string bundle_;
    std::shared_ptr<BadgeProvider::Shared> shared_;
    std::unique_ptr<fi::ExtensionHost> host_;
    std::unordered_map<std::string, Request> requests_;
    std::unordered_map<std::uint64_t, std::string> pathsById_;  // the host's request ids
    std::size_t answersAhead_;
    std::size_t inFlightAhead_ = 0;  // requests asked ahead that no question has joined
    FolderVisits visits_;
    bool failed_ = false;
};

BadgeProvider::BadgeProvider(std::string extensionBundle, GMainContext* context, Limits limits)
    : extensionBundle_(std::move(extensionBundle)),
      limits_(limits),
      shared_(std::make_shared<Shared>(context, this, limits)) {}

BadgeProvider::~BadgeProvider() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wakeThread();
    worker_.join();
}

BadgeProvider::Ticket BadgeProvider::ask(std::string path, Completion done) {
    const Ticket ticket = nextTicket_++;
    completions_.emplace(ticket, std::move(done));
    {
        std::lock_guard lock(shared_->mutex);
        shared_->asked.emplace_back(ticket, std::move(path));
    }
    if (!worker_.joinable())
        worker_ =
            std::thread([thread = ExtensionThread(extensionBundle_, shared_, limits_)]() mutable { thread.run(); });
    shared_->wakeThread();
    return ticket;
}

std::optional<std::string> BadgeProvider::answerInHand(const std::string& path) { return shared_->takeHeld(path); }

void BadgeProvider::cancel(Ticket ticket) { completions_.erase(ticket); }

std::size_t BadgeProvider::answersHeld() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->held.size();
}

gboolean BadgeProvider::deliver(gpointer data) {
    auto* shared = static_cast<Shared*>(data);
    std::vector<std::pair<Ticket, std::string>> answered;
    BadgeProvider* owner = nullptr;
    {
        std::lock_guard lock(shared->mutex);
        answered = std::exchange(shared->answered, {});
        g_source_unref(std::exchange(shared->delivery, nullptr));
        owner = shared->owner;
    }
    for (auto& [ticket, emblem] : answered) {
        const auto found = owner->completions_.find(ticket);
        if (found == owner->completions_.end()) continue;
        const Completion done = std::move(found->second);
        owner->completions_.erase(found);
        done(emblem);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace pelloray::nautilus
