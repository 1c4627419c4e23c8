// File-system event streams: a watch on whole folder trees that tells, on a
// run loop, which folders in them changed. The platform's streams come from
// a system-wide event service; ours are inotify watches, one per folder of
// each tree, read on the run loop the stream is scheduled on.
//
// What a stream reports:
// - Folder-level changes: an entry of a folder was created, deleted, moved,
//   written or had its attributes changed; the event names the folder, not
//   the entry. Changes of the process itself count like any other.
// - Only changes after the stream started: no history is kept, so a stream
//   begins at kFSEventStreamEventIdSinceNow.
// - New folders are watched as they appear, moved-in trees with all their
//   folders; folders moved out of a tree are no longer watched.
// - Coalesced: the first change after a quiet time starts the latency; when
//   it has passed, every folder changed meanwhile arrives in one call of the
//   callback, each once, in the order of its first change. A steady stream
//   of changes is thus reported once per latency, never later.
// - When the kernel's queue of events overflowed, the roots come with
//   kFSEventStreamEventFlagMustScanSubDirs | kFSEventStreamEventFlagKernelDropped:
//   anything below them may have changed.
// - When the user's limit of inotify watches is reached, a folder that could
//   not be watched comes with kFSEventStreamEventFlagWatchLimitReached (this
//   stand-in's own flag), in the first delivery after it was met: changes
//   inside it go unseen, while the rest of the tree is still watched. Such
//   an event is no change.
//
// A stream is used from the thread of the run loop it is scheduled on; its
// callback runs there, in runs of the scheduled mode, and nowhere else.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {

class Array;
class RunLoop;

struct FSEventStream;
using FSEventStreamRef = FSEventStream*;
using FSEventStreamEventId = std::uint64_t;
using FSEventStreamEventFlags = std::uint32_t;
using FSEventStreamCreateFlags = std::uint32_t;

inline constexpr FSEventStreamEventId kFSEventStreamEventIdSinceNow = ~FSEventStreamEventId{0};
inline constexpr FSEventStreamCreateFlags kFSEventStreamCreateFlagNone = 0;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagNone = 0;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagMustScanSubDirs = 0x1;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagKernelDropped = 0x4;
inline constexpr FSEventStreamEventFlags kFSEventStreamEventFlagWatchLimitReached = 0x10000000;

struct FSEvent {
    // The folder that changed, or could not be watched.
    Ref<String> path;
    FSEventStreamEventFlags flags;
    // Increasing across every stream of the process.
    FSEventStreamEventId identifier;
};

using FSEventStreamCallback = void (*)(FSEventStreamRef stream, void* info, std::span<const FSEvent> events);

struct FSEventStreamContext {
    // Handed to the callback and, when the stream goes, to release.
    void* info = nullptr;
    void (*release)(void* info) = nullptr;
};

// A stream over the folder trees at paths (texts), not yet scheduled or
// started; reference count 1. Absent when paths is empty or names anything
// but a folder that can be watched (a root beyond the watch limit makes a
// stream that reports it), when inotify cannot be set up, and for any other
// start than since now or any creation flag.
FSEventStreamRef FSEventStreamCreate(FSEventStreamCallback callback, const FSEventStreamContext& context,
                                     const Ref<Array>& paths, FSEventStreamEventId sinceWhen, double latency,
                                     FSEventStreamCreateFlags flags);
// Makes the stream deliver on runLoop in runs of mode, once started; call on
// that run loop's thread.
void FSEventStreamScheduleWithRunLoop(FSEventStreamRef stream, const Ref<RunLoop>& runLoop, std::u16string_view mode);
// Starts watching from now; false for a stream that is not scheduled or was
// invalidated.
bool FSEventStreamStart(FSEventStreamRef stream);
// Stops delivering; changes not yet delivered are dropped. Start may follow.
void FSEventStreamStop(FSEventStreamRef stream);
// Stops the stream and takes it off its run loop for good.
void FSEventStreamInvalidate(FSEventStreamRef stream);
void FSEventStreamRetain(FSEventStreamRef stream);
// At the last release, invalidates the stream, closes its watches and hands
// the context's info to its release function.
void FSEventStreamRelease(FSEventStreamRef stream);

}  // namespace ns
