// The host side of the extension channel, shared by every host: it starts
// the extension's process and waits until the principal object has
// registered its folders and badges, sends badge requests under ids of its
// own, and answers each request once it is done, with the badge set while
// it was served. If the process ends on its own, the host starts it again
// (once, by default), and asks again for the requests that were in hand.
//
// Single-threaded: the host's thread calls serve() whenever the extension's
// descriptor, or one of its own, is ready.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/findersync/ChannelMessages.hpp"

namespace fi {

class ExtensionProcess;

class ExtensionHost {
public:
    struct Events {
        // A request is done: url was asked for; badge is the identifier set
        // while it was served, absent (or empty) for none.
        std::function<void(std::uint64_t id, const ns::Ref<ns::URL>& url, const ns::Ref<ns::String>& badge)> answered;
        // The process ended on its own, saying how, and is started again.
        std::function<void(const std::string& why)> restarting;
    };

    // How long an extension may take from its start to its registrations;
    // one that takes longer is ended, as one that died before it was ready.
    static constexpr std::chrono::milliseconds kReadyWithin{30'000};

    // Starts the extension in bundlePath and waits until it is ready. Fails,
    // saying why, when it cannot be started, speaks another version of the
    // channel, or ends (or hangs) before it is ready more often than it may
    // be started again.
    static ns::Result<std::unique_ptr<ExtensionHost>> start(std::string bundlePath, Events events,
                                                            unsigned restarts = 1,
                                                            std::chrono::milliseconds readyWithin = kReadyWithin);
    ~ExtensionHost();
    ExtensionHost(const ExtensionHost&) = delete;
    ExtensionHost& operator=(const ExtensionHost&) = delete;

    // What the extension registered: its latest set of monitored folders,
    // and its badges in the order it registered them.
    const std::vector<ns::Ref<ns::URL>>& monitoredFolders() const { return folders_; }
    const std::vector<channel::RegisteredBadge>& badges() const { return badges_; }

    void beginObserving(const ns::Ref<ns::URL>& folder);
    void endObserving(const ns::Ref<ns::URL>& folder);
    // Queues a request; answers its id.
    std::uint64_t requestBadge(const ns::Ref<ns::URL>& url);
    std::size_t requestsInHand() const { return inHand_.size(); }

    enum class Served {
        Working,  // messages moved
        Woken,    // wakeDescriptor became readable
    };
    // Waits until the extension's descriptor or wakeDescriptor (if not -1)
    // is ready, then moves messages and delivers the answers that came;
    // returns at once when finished(). Fails when the extension ended on its
    // own more often than it may be started again.
    ns::Result<Served> serve(int wakeDescriptor = -1);

    // Sends no more: the extension finishes the requests in hand, answers
    // them and ends.
    void close();
    // Whether the channel was closed and the extension has ended since.
    bool finished() const;
    // Asks the extension to cut its work short (SIGTERM): the requests in
    // hand end without a badge.
    void interrupt();
    // Whether the extension saved its preference store at its end; true
    // until it has said otherwise, or has ended after close() without
    // saying (a crash on the way out loses what it had not saved).
    bool preferencesSaved() const { return closing_.preferencesSaved; }
    // The keys whose latest write it could not save, as it said at its end.
    const std::vector<ns::Ref<ns::String>>& unsavedPreferenceKeys() const { return closing_.unsavedKeys; }
    pid_t processIdentifier() const;

private:
    ExtensionHost(std::string bundlePath, Events events, unsigned restarts, std::chrono::milliseconds readyWithin);

    struct Request {
        ns::Ref<ns::URL> url;
        ns::Ref<ns::String> badge;
    };

    // Starts a process and serves it until it is ready.
    ns::Result<void> launch();
    // A process that ended on its own is started again, and asked again
    // for what was in hand.
    ns::Result<void> relaunch(const std::string& why);
    ns::Result<Served> deliver();
    void handle(channel::ExtensionMessage& message);

    std::string bundlePath_;
    Events events_;
    unsigned restartsLeft_;
    std::chrono::milliseconds readyWithin_;
    std::unique_ptr<ExtensionProcess> process_;
    bool ready_ = false;
    bool closed_ = false;
    channel::Closing closing_;
    bool closingReceived_ = false;
    std::string versionProblem_;
    std::vector<ns::Ref<ns::URL>> folders_;
    std::vector<channel::RegisteredBadge> badges_;
    std::vector<ns::Ref<ns::URL>> observed_;
    std::map<std::uint64_t, Request> inHand_;
    std::uint64_t nextId_ = 1;
};

}  // namespace fi
