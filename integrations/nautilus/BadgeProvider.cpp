// Questions go to the provider's thread through a queue and an eventfd that
// wakes it wherever it waits; answers come back through a second queue that
// one idle callback on the main context empties, however many arrived.
#include "integrations/nautilus/BadgeProvider.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "integrations/nautilus/EmblemName.hpp"
#include "platform/findersync/ExtensionHost.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace pelloray::nautilus {

struct BadgeProvider::Shared {
    GMainContext* context = nullptr;
    int wake = -1;                   // an eventfd: written for each question and for the end
    BadgeProvider* owner = nullptr;  // the context's thread only

    std::mutex mutex;
    std::vector<std::pair<Ticket, std::string>> asked;     // paths, for the thread
    std::vector<std::pair<Ticket, std::string>> answered;  // emblems, for the context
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
};

// The provider's thread: starts the extension when the first question
// comes, passes questions on and answers back, until it is told to end.
class BadgeProvider::ExtensionThread {
public:
    ExtensionThread(std::string bundle, std::shared_ptr<BadgeProvider::Shared> shared)
        : bundle_(std::move(bundle)), shared_(std::move(shared)) {}

    void run() {
        for (;;) {
            auto [asked, stopping] = take();
            if (stopping) break;
            if (!asked.empty() && !host_ && !failed_) start();
            for (auto& [ticket, path] : asked) {
                if (failed_) {
                    answer(ticket, {});
                    continue;
                }
                const auto url = ns::URL::fileURLWithPath(ns::String::withFileSystemRepresentation(path), true);
                tickets_.emplace(host_->requestBadge(url), ticket);
            }
            if (host_ && !failed_) {
                serveOnce();
            } else {
                waitForWake();
            }
        }
        end();
    }

private:
    std::pair<std::vector<std::pair<BadgeProvider::Ticket, std::string>>, bool> take() {
        std::lock_guard lock(shared_->mutex);
        return {std::exchange(shared_->asked, {}), shared_->stopping};
    }

    void start() {
        fi::ExtensionHost::Events events;
        events.answered = [this](std::uint64_t id, const ns::Ref<ns::URL>&, const ns::Ref<ns::String>& badge) {
            const auto found = tickets_.find(id);
            if (found == tickets_.end()) return;
            answer(found->second, emblemFor(badge));
            tickets_.erase(found);
        };
        events.restarting = [](const std::string& why) {
            g_warning("Pelloray: the extension %s; starting it again", why.c_str());
        };
        auto host = fi::ExtensionHost::start(bundle_, std::move(events));
        if (!host) return giveUp(host.reason());
        host_ = std::move(*host);
    }

    void serveOnce() {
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
        for (const auto& [id, ticket] : tickets_) answer(ticket, {});
        tickets_.clear();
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
    std::map<std::uint64_t, BadgeProvider::Ticket> tickets_;  // the host's request ids
    bool failed_ = false;
};

BadgeProvider::BadgeProvider(std::string extensionBundle, GMainContext* context)
    : extensionBundle_(std::move(extensionBundle)), shared_(std::make_shared<Shared>()) {
    shared_->context = context;
    shared_->owner = this;
    shared_->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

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
        worker_ = std::thread([thread = ExtensionThread(extensionBundle_, shared_)]() mutable { thread.run(); });
    shared_->wakeThread();
    return ticket;
}

void BadgeProvider::cancel(Ticket ticket) { completions_.erase(ticket); }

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
