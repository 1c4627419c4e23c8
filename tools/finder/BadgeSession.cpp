// Requests as the walk reaches items, answers printed in the walk's order.
#include "tools/finder/BadgeSession.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "extension/CodesignTool.hpp"
#include "extension/Explanation.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/ShutdownSignals.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "tools/finder/AbsolutePath.hpp"

namespace pelloray::finder {

namespace {

bool isAtLeast(std::string_view badge, std::string_view failOn) {
    return badge == "red" || (failOn == "yellow" && badge == "yellow");
}

ns::Ref<ns::URL> fileURL(const std::string& path, bool isFolder) {
    return ns::URL::fileURLWithPath(ns::String::withFileSystemRepresentation(path), isFolder);
}

// Why folder cannot be shown, if it cannot.
std::optional<std::string> folderProblem(const std::string& folder) {
    struct stat status;
    if (::stat(folder.c_str(), &status) != 0)
        return errno == ENOENT ? std::string("no such folder") : std::string(std::strerror(errno));
    if (!S_ISDIR(status.st_mode)) return std::string("not a folder");
    return std::nullopt;
}

}  // namespace

ns::Result<std::unique_ptr<BadgeSession>> BadgeSession::start(SessionSettings settings, ItemPrinter& printer,
                                                              ProgressLine& progress, int interruptDescriptor) {
    std::unique_ptr<BadgeSession> session(
        new BadgeSession(std::move(settings), printer, progress, interruptDescriptor));
    fi::ExtensionHost::Events events;
    auto* self = session.get();
    events.answered = [self](std::uint64_t id, const ns::Ref<ns::URL>&, const ns::Ref<ns::String>& badge) {
        self->answered(id, badge);
    };
    events.restarting = [self](const std::string& why) {
        self->progress_.clear();
        std::fprintf(stderr, "finder: the extension %s; starting it again\n", why.c_str());
    };
    auto host = fi::ExtensionHost::start(session->settings_.extensionBundle, std::move(events));
    if (!host) return host.failure();
    session->host_ = std::move(*host);
    if (session->settings_.explain) {
        const auto bundle =
            ns::Bundle::bundleWithPath(ns::String::withFileSystemRepresentation(session->settings_.extensionBundle));
        const auto executable = bundle ? bundle->executablePath() : nullptr;
        if (executable) session->codesignTool_ = codesignToolFor(ns::fileSystemRepresentation(executable).value_or(""));
    }
    return session;
}

BadgeSession::BadgeSession(SessionSettings settings, ItemPrinter& printer, ProgressLine& progress,
                           int interruptDescriptor)
    : settings_(std::move(settings)),
      printer_(printer),
      progress_(progress),
      interruptDescriptor_(interruptDescriptor) {}

std::vector<std::string> BadgeSession::monitoredFolders() const {
    std::vector<std::string> folders;
    for (const auto& url : host_->monitoredFolders())
        if (const auto path = url->path()) folders.push_back(ns::fileSystemRepresentation(path).value_or(""));
    return folders;
}

ns::Result<BadgeSession::Shown> BadgeSession::show(const std::string& folder) {
    if (const auto problem = folderProblem(folder)) {
        progress_.clear();
        std::fprintf(stderr, "finder: %s: %s\n", folder.c_str(), problem->c_str());
        hadProblems_ = true;
        return Shown::Whole;
    }
    const std::string absolute = absolutePath(folder);
    const auto folderURL = fileURL(absolute, true);
    host_->beginObserving(folderURL);
    printer_.beginFolder(folder);

    FolderWalk walk(folder, settings_.includeHidden);
    std::optional<WalkedItem> next = walk.next();
    reportProblems(walk);
    for (;;) {
        // Bundles are what takes time to answer: at most so many of them
        // are asked for at once.
        while (next && waiting_.size() < kMaximumWaiting &&
               (!next->isBundle || bundlesInFlight_ < settings_.bundlesInFlight)) {
            auto url = fileURL(joinedPath(absolute, next->relativePath), next->isFolder);
            const auto id = host_->requestBadge(url);
            if (next->isBundle) ++bundlesInFlight_;
            waiting_.push_back(Waiting{id, std::move(*next), std::move(url), {}, false});
            next = walk.next();
            reportProblems(walk);
        }
        if (waiting_.empty()) break;
        auto served = serveOnce();
        if (!served) return served.failure();
        if (!*served) return Shown::Interrupted;
        printAnswered(folder);
        progress_.update(itemsShown_, waiting_.size());
    }
    host_->endObserving(folderURL);
    return Shown::Whole;
}

void BadgeSession::answered(std::uint64_t id, const ns::Ref<ns::String>& badge) {
    if (waiting_.empty() || id < waiting_.front().id || id - waiting_.front().id >= waiting_.size()) return;
    auto& item = waiting_[id - waiting_.front().id];
    item.badge = badge ? ns::utf8(badge) : std::string();
    item.answered = true;
    if (item.item.isBundle) --bundlesInFlight_;
}

void BadgeSession::printAnswered(const std::string& folder) {
    while (!waiting_.empty() && waiting_.front().answered) {
        const auto& next = waiting_.front();
        if (!settings_.failOn.empty() && isAtLeast(next.badge, settings_.failOn)) failOnMatched_ = true;
        const bool chosen = (!settings_.badgedOnly || !next.badge.empty()) &&
                            (settings_.badge.empty() || settings_.badge == next.badge);
        if (chosen) {
            if (settings_.stdoutIsTerminal) progress_.clear();
            std::optional<std::string> reason;
            if (settings_.explain && next.item.isBundle && (next.badge == "red" || next.badge == "yellow"))
                reason = ns::fileSystemRepresentation(explainVerdict(codesignTool_, next.url)).value_or("");
            const std::string path = joinedPath(folder, next.item.relativePath);
            printer_.print(ShownItem{path, next.item.relativePath, next.item.isBundle, next.badge, std::move(reason)});
            ++itemsShown_;
        }
        waiting_.pop_front();
    }
}

void BadgeSession::reportProblems(FolderWalk& walk) {
    const auto problems = walk.takeProblems();
    if (problems.empty()) return;
    progress_.clear();
    for (const auto& problem : problems) std::fprintf(stderr, "finder: %s\n", problem.c_str());
    hadProblems_ = true;
}

ns::Result<bool> BadgeSession::serveOnce() {
    auto served = host_->serve(interruptDescriptor_);
    if (!served) return served.failure();
    return !(*served == fi::ExtensionHost::Served::Woken && takeInterruption());
}

bool BadgeSession::takeInterruption() {
    const int signal = ns::takeShutdownSignal(interruptDescriptor_);
    // The first signal is the one the run ends by.
    if (interruption_ == 0) interruption_ = signal;
    return signal != 0;
}

bool BadgeSession::finish() {
    host_->close();
    for (;;) {
        auto served = serveOnce();
        if (!served) break;
        if (!*served) {
            abandon();
            return false;
        }
        if (host_->finished()) break;
    }
    return host_->preferencesSaved();
}

void BadgeSession::abandon() {
    host_->close();
    host_->interrupt();
    for (;;) {
        auto served = serveOnce();
        // A second signal does not wait: the extension is stopped at once.
        if (!served || !*served) break;
        if (host_->finished()) return;
    }
    host_.reset();
}

}  // namespace pelloray::finder
