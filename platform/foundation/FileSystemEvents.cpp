// Event streams over inotify: one watch per folder of every tree, read when
// the descriptor turns readable on the stream's run loop, with a one-shot
// timer of the latency that delivers what gathered meanwhile.
#include "platform/foundation/FileSystemEvents.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/FileSystemNames.hpp"
#include "platform/foundation/FileTreeWalk.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Timer.hpp"

namespace ns {

namespace {

// Folder-level changes of the entries of a folder, and the folder itself
// going away or moving.
constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM | IN_MOVED_TO |
                                         IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK | IN_ONLYDIR;

std::atomic<FSEventStreamEventId> lastEventIdentifier{0};

enum class Watch { Added, LimitReached, Failed };

}  // namespace

struct FSEventStream {
    FSEventStreamCallback callback;
    FSEventStreamContext context;
    double latency;
    std::vector<std::string> roots;
    int inotify = -1;
    std::unordered_map<int, std::string> folders;  // by watch descriptor
    std::atomic<int> references{1};

    Ref<RunLoop> runLoop;
    std::u16string mode;
    bool invalidated = false;
    RunLoop::SourceToken source = 0;
    Ref<Timer> timer;
    // The folders changed since the last delivery, in the order of their
    // first change, with their flags.
    std::vector<std::pair<std::string, FSEventStreamEventFlags>> changed;
    std::unordered_map<std::string, std::size_t> changedIndex;

    ~FSEventStream() {
        if (inotify >= 0) ::close(inotify);
    }

    Watch watchFolder(const std::string& path, std::uint32_t extraEvents) {
        const int descriptor = ::inotify_add_watch(inotify, path.c_str(), kWatchedEvents | extraEvents);
        if (descriptor >= 0) {
            folders[descriptor] = path;
            return Watch::Added;
        }
        return errno == ENOSPC ? Watch::LimitReached : Watch::Failed;
    }

    // Watches the folder at path and every folder below it; folders beyond
    // the watch limit are noted as changes of their own kind.
    Watch watchTree(const std::string& path, std::uint32_t extraEvents = IN_DONT_FOLLOW) {
        const Watch watched = watchFolder(path, extraEvents);
        if (watched != Watch::Added) {
            if (watched == Watch::LimitReached) note(path, kFSEventStreamEventFlagWatchLimitReached);
            return watched;
        }
        filetree::walk(path, filetree::Sizes::Skip, [&](const filetree::Entry& entry) {
            if (!entry.isFolder) return;
            const std::string folder = path + "/" + std::string(entry.relativePath);
            if (watchFolder(folder, IN_DONT_FOLLOW) == Watch::LimitReached)
                note(folder, kFSEventStreamEventFlagWatchLimitReached);
        });
        return Watch::Added;
    }

    // Ends the watches of the folder at path and of every folder below it.
    void unwatchTree(const std::string& path) {
        const std::string below = path + "/";
        std::erase_if(folders, [&](const auto& folder) {
            if (folder.second != path && !folder.second.starts_with(below)) return false;
            ::inotify_rm_watch(inotify, folder.first);
            return true;
        });
    }

    void note(const std::string& folder, FSEventStreamEventFlags flags) {
        const auto [at, added] = changedIndex.try_emplace(folder, changed.size());
        if (added)
            changed.emplace_back(folder, flags);
        else
            changed[at->second].second |= flags;
        if (!timer && runLoop && source) armTimer();
    }

    void armTimer() {
        timer = Timer::timerWithTimeInterval(latency, false, [this](const Ref<Timer>&) { deliver(); });
        runLoop->addTimer(timer, mode);
    }

    // Reads every event the kernel holds; record false keeps the folders
    // watched without noting changes.
    void readEvents(bool record) {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t length = ::read(inotify, buffer, sizeof buffer);
            if (length <= 0) return;  // EAGAIN: all read
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                handle(*event, record);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    void handle(const inotify_event& event, bool record) {
        if (event.mask & IN_Q_OVERFLOW) {
            for (const auto& root : roots) {
                watchTree(root, 0);  // what was created meanwhile
                if (record) note(root, kFSEventStreamEventFlagMustScanSubDirs | kFSEventStreamEventFlagKernelDropped);
            }
            return;
        }
        const auto found = folders.find(event.wd);
        if (found == folders.end()) return;
        if (event.mask & IN_IGNORED) {  // the folder went away
            folders.erase(found);
            return;
        }
        const std::string folder = found->second;
        if ((event.mask & IN_ISDIR) && event.len > 0) {
            const std::string child = folder + "/" + event.name;
            if (event.mask & IN_MOVED_FROM) unwatchTree(child);
            if (event.mask & (IN_CREATE | IN_MOVED_TO)) watchTree(child);
        }
        // A folder's own events (no name) are its parent's news, which the
        // parent's watch tells, unless the folder is a root.
        const bool aboutItself = event.len == 0;
        if (record && (!aboutItself || std::find(roots.begin(), roots.end(), folder) != roots.end()))
            note(folder, kFSEventStreamEventFlagNone);
    }

    void deliver() {
        timer = nullptr;
        std::vector<FSEvent> events;
        events.reserve(changed.size());
        for (const auto& [folder, flags] : changed)
            events.push_back({String::withFileSystemRepresentation(folder), flags, ++lastEventIdentifier});
        changed.clear();
        changedIndex.clear();
        if (events.empty()) return;
        FSEventStreamRetain(this);  // the callback may release the stream
        callback(this, context.info, events);
        FSEventStreamRelease(this);
    }

    void stop() {
        if (source) runLoop->removeFileDescriptorSource(source);
        source = 0;
        if (timer) timer->invalidate();
        timer = nullptr;
        changed.clear();
        changedIndex.clear();
    }
};

FSEventStreamRef FSEventStreamCreate(FSEventStreamCallback callback, const FSEventStreamContext& context,
                                     const Ref<Array>& paths, FSEventStreamEventId sinceWhen, double latency,
                                     FSEventStreamCreateFlags flags) {
    if (!callback || !paths || paths->count() == 0 || sinceWhen != kFSEventStreamEventIdSinceNow ||
        flags != kFSEventStreamCreateFlagNone)
        return nullptr;
    auto stream = std::make_unique<FSEventStream>();
    stream->callback = callback;
    stream->latency = latency;
    for (const auto& path : *paths) {
        const auto text = cast<String>(path);
        const auto bytes = text ? unicode::encodeFileSystemBytes(text->view()) : std::nullopt;
        if (!bytes) return nullptr;
        stream->roots.push_back(*bytes);
    }
    stream->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (stream->inotify < 0) return nullptr;
    for (const auto& root : stream->roots)
        if (stream->watchTree(root, 0) == Watch::Failed) return nullptr;  // a root is followed if it is a link
    // The context is the stream's only once it exists, so that a stream not
    // made never releases the caller's info.
    stream->context = context;
    return stream.release();
}

void FSEventStreamScheduleWithRunLoop(FSEventStreamRef stream, const Ref<RunLoop>& runLoop, std::u16string_view mode) {
    if (stream->invalidated) return;
    stream->runLoop = runLoop;
    stream->mode = mode;
}

bool FSEventStreamStart(FSEventStreamRef stream) {
    if (!stream->runLoop || stream->invalidated) return false;
    if (stream->source) return true;
    stream->readEvents(false);  // from now on
    stream->source = stream->runLoop->addFileDescriptorSource(
        stream->inotify, [stream] { stream->readEvents(true); }, stream->mode);
    if (!stream->changed.empty()) stream->armTimer();  // folders beyond the watch limit
    return true;
}

void FSEventStreamStop(FSEventStreamRef stream) { stream->stop(); }

void FSEventStreamInvalidate(FSEventStreamRef stream) {
    stream->stop();
    stream->runLoop = nullptr;
    stream->invalidated = true;
}

void FSEventStreamRetain(FSEventStreamRef stream) { stream->references.fetch_add(1, std::memory_order_relaxed); }

void FSEventStreamRelease(FSEventStreamRef stream) {
    if (stream->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    FSEventStreamInvalidate(stream);
    if (stream->context.release) stream->context.release(stream->context.info);
    delete stream;
}

}  // namespace ns
