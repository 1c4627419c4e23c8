// Watching the folder tree a path names: a block called on the registering
// thread's run loop whenever something in the tree changed. The call says
// only that something changed; the caller looks for itself what it was.
//
// Changes are gathered for 2.0 seconds after the first one, then come as one
// call; only changes after startObserving count, the process's own too, in
// every folder of the tree, new ones included (FileSystemEvents.hpp). The
// block runs in the default mode of the run loop of the thread that called
// startObserving, so it is never called while that thread does not run its
// run loop in that mode.
//
// The observation belongs to the very string object it was started on,
// attached to it under "HVDirectoryObserving"; an equal text in another
// object does not see it. A second startObserving on the same object starts
// a second watch that no stopObserving can end, and one that outlives its
// object keeps running with its block: stop each one you start.
#pragma once

#include <span>

#include "Basalt/Basalt/Queues.hpp"
#include "platform/foundation/FileSystemEvents.hpp"
#include "platform/foundation/Object.hpp"

namespace basalt {

// Watches the tree at path, a leading "~" expanded to the home folder, and
// calls block (kept until stopObserving) once for every batch of changes.
// When the folder cannot be watched, nothing starts and nothing is attached.
// Running out of inotify watches is reported once at level 3, and the
// folders that could be watched are observed still.
void startObserving(const ns::Ref<ns::String>& path, Block block);
// Ends the observation attached to this string object, if any, and lets go
// of its block.
void stopObserving(const ns::Ref<ns::String>& path);

// What the event stream calls: with a batch of events, which calls the
// block found in info once when any of them is a change; and when the
// stream goes, which drops the block.
void directoryObservingEventCallback(ns::FSEventStreamRef stream, void* info, std::span<const ns::FSEvent> events);
void directoryObservingReleaseCallback(void* info);

}  // namespace basalt
