// The host side of the extension channel inside the file browser. Items are
// asked about on the thread that runs a GLib main context (the browser's
// main thread) and answered there, later, with the emblem of their badge;
// asking never waits. The extension's process is started on the first
// question, served on a thread of the provider's own (starting it waits
// for its registrations), started again once if it dies, and told to end
// when the provider goes.
//
// The browser asks about one item at a time and waits for each, so the
// first question in a folder also asks the extension about every other
// bundle of the folder, ahead: their answers are held, and each is in hand
// at once when the browser comes to it, unless its bundle has changed
// since it was asked about.
#pragma once

#include <glib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace pelloray::nautilus {

class BadgeProvider {
public:
    using Ticket = std::uint64_t;
    // The icon name of the emblem for the item's badge; empty for none (no
    // badge, a badge without an image, or no extension to ask).
    using Completion = std::function<void(const std::string& emblem)>;

    struct Limits {
        // The answers asked ahead, in flight and held together, at most.
        std::size_t answersAhead = 2048;
        // How long an answer is held, and a folder visited, without a
        // question: the browser asks about a folder's items one after the
        // other within that time.
        std::chrono::milliseconds visit{5000};
    };

    // extensionBundle is the extension's .appex; answers are delivered on
    // context, whose thread must be the one that asks and cancels.
    BadgeProvider(std::string extensionBundle, GMainContext* context, Limits limits);
    BadgeProvider(std::string extensionBundle, GMainContext* context)
        : BadgeProvider(std::move(extensionBundle), context, Limits{}) {}
    // Closes the channel and cuts the extension's work short; answers not
    // yet delivered are dropped. Waits for the extension's end.
    ~BadgeProvider();
    BadgeProvider(const BadgeProvider&) = delete;
    BadgeProvider& operator=(const BadgeProvider&) = delete;

    // Asks for the badge of the bundle at path; done is called on the
    // context's thread, never from within ask(), and must not end the
    // provider.
    Ticket ask(std::string path, Completion done);
    // The emblem of the bundle at path when its answer, asked ahead, is in
    // hand and its bundle is as it was when asked about; the answer is
    // given out once. Absent otherwise: ask() then.
    std::optional<std::string> answerInHand(const std::string& path);
    // done will not be called for this ticket.
    void cancel(Ticket ticket);
    // Questions not yet answered (nor cancelled).
    std::size_t waiting() const { return completions_.size(); }
    // Answers asked ahead and held, not yet given out.
    std::size_t answersHeld() const;

private:
    struct Shared;
    class ExtensionThread;
    static gboolean deliver(gpointer shared);

    std::string extensionBundle_;
    Limits limits_;
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
    std::map<Ticket, Completion> completions_;
    Ticket nextTicket_ = 1;
};

}  // namespace pelloray::nautilus
