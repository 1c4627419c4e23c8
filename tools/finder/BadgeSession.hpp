// One run of the extension for finder: the folders are walked, a request is
// sent for every item as it is reached, with at most the chosen number of
// requests for bundles in flight (other items are answered at once), and
// each item is printed, in order, as soon as it and the items before it
// have their badges. Memory stays bounded: besides the walk, at most
// kMaximumWaiting items wait to be printed.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Result.hpp"
#include "platform/findersync/ExtensionHost.hpp"
#include "tools/finder/FolderWalk.hpp"
#include "tools/finder/ItemPrinter.hpp"
#include "tools/finder/ProgressLine.hpp"

namespace pelloray::finder {

struct SessionSettings {
    std::string extensionBundle;
    unsigned bundlesInFlight = 1;
    bool includeHidden = false;
    bool badgedOnly = false;
    std::string badge;   // only items with this badge, when not empty
    std::string failOn;  // "red" or "yellow", when not empty
    bool explain = false;
    bool stdoutIsTerminal = false;
};

class BadgeSession {
public:
    static constexpr std::size_t kMaximumWaiting = 4096;

    // Starts the extension; fails, saying why, when it does not start.
    static ns::Result<std::unique_ptr<BadgeSession>> start(SessionSettings settings, ItemPrinter& printer,
                                                           ProgressLine& progress, int interruptDescriptor);

    // The folders the extension monitors, as paths.
    std::vector<std::string> monitoredFolders() const;

    enum class Shown {
        Whole,        // every item was printed
        Interrupted,  // a signal came (see interruption())
    };
    // Shows one folder. Fails when the extension ended for good.
    ns::Result<Shown> show(const std::string& folder);
    // Closes the channel and waits for the extension's end, or for a signal
    // (then it is stopped at once). Answers whether it saved its verdicts.
    bool finish();
    // After finish(): the keys of the extension's store it could not save.
    const std::vector<ns::Ref<ns::String>>& unsavedPreferenceKeys() const { return host_->unsavedPreferenceKeys(); }
    // Cuts the extension's work short after a signal, waits for its end
    // (or a second signal, then it is stopped at once).
    void abandon();

    int interruption() const { return interruption_; }
    // Whether a folder or an entry could not be read.
    bool hadProblems() const { return hadProblems_; }
    // Whether a bundle got the badge of --fail-on or a worse one.
    bool failOnMatched() const { return failOnMatched_; }

private:
    struct Waiting {
        std::uint64_t id = 0;
        WalkedItem item;
        ns::Ref<ns::URL> url;
        std::string badge;
        bool answered = false;
    };

    BadgeSession(SessionSettings settings, ItemPrinter& printer, ProgressLine& progress, int interruptDescriptor);

    void answered(std::uint64_t id, const ns::Ref<ns::String>& badge);
    void printAnswered(const std::string& folder);
    void reportProblems(FolderWalk& walk);
    // Serves the channel once; false after a signal, whose number is kept.
    ns::Result<bool> serveOnce();
    bool takeInterruption();

    SessionSettings settings_;
    ItemPrinter& printer_;
    ProgressLine& progress_;
    int interruptDescriptor_;
    std::unique_ptr<fi::ExtensionHost> host_;
    std::deque<Waiting> waiting_;
    std::size_t bundlesInFlight_ = 0;
    std::size_t itemsShown_ = 0;
    int interruption_ = 0;
    bool hadProblems_ = false;
    bool failOnMatched_ = false;
    ns::Ref<ns::String> codesignTool_;
};

}  // namespace pelloray::finder
