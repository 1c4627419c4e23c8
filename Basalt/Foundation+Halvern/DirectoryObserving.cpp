// Directory observing: one event stream per observation, owning a copy of
// the block; the observation record is the stream, boxed as a pointer value
// and attached to the string object.
#include "Basalt/Foundation+Halvern/DirectoryObserving.hpp"

#include <atomic>

#include "Basalt/Basalt/Log.hpp"
#include "Basalt/Foundation+Halvern/ObjectExtensions.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/PathResolution.hpp"
#include "platform/foundation/RunLoop.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Value.hpp"

namespace basalt {

namespace {

constexpr double kObservingLatency = 2.0;

const ns::Ref<ns::String>& observingKey() {
    static const auto* const key = new ns::Ref<ns::String>(ns::String::withUnits(u"HVDirectoryObserving"));
    return *key;
}

void reportWatchLimit(const ns::Ref<ns::String>& folder) {
    static std::atomic<bool> reported{false};
    if (reported.exchange(true)) return;
    hv_log_level(3,
                 "Error: directory observing ran out of inotify watches at %@; changes in the folders there and "
                 "beyond are not observed",
                 folder);
}

}  // namespace

void startObserving(const ns::Ref<ns::String>& path, Block block) {
    if (!path) return;
    const ns::FSEventStreamContext context{new Block(std::move(block)), directoryObservingReleaseCallback};
    const auto paths = ns::Array::withObjects({ns::stringByExpandingTildeInPath(path)});
    const auto stream =
        ns::FSEventStreamCreate(directoryObservingEventCallback, context, paths, ns::kFSEventStreamEventIdSinceNow,
                                kObservingLatency, ns::kFSEventStreamCreateFlagNone);
    if (!stream) {
        directoryObservingReleaseCallback(context.info);
        return;
    }
    ns::FSEventStreamScheduleWithRunLoop(stream, ns::RunLoop::currentRunLoop(), ns::NSDefaultRunLoopMode);
    ns::FSEventStreamStart(stream);
    setAssociatedValue(path, ns::Value::valueWithPointer(stream), observingKey());
}

void stopObserving(const ns::Ref<ns::String>& path) {
    const auto record = ns::cast<ns::Value>(associatedValueForKey(path, observingKey()));
    if (!record) return;
    const auto stream = static_cast<ns::FSEventStreamRef>(const_cast<void*>(record->pointerValue()));
    ns::FSEventStreamStop(stream);
    ns::FSEventStreamInvalidate(stream);
    ns::FSEventStreamRelease(stream);
    setAssociatedValue(path, nullptr, observingKey());
}

void directoryObservingEventCallback(ns::FSEventStreamRef, void* info, std::span<const ns::FSEvent> events) {
    bool changed = false;
    for (const auto& event : events) {
        if (event.flags & ns::kFSEventStreamEventFlagWatchLimitReached)
            reportWatchLimit(event.path);
        else
            changed = true;
    }
    if (changed) (*static_cast<const Block*>(info))();
}

void directoryObservingReleaseCallback(void* info) { delete static_cast<Block*>(info); }

}  // namespace basalt
