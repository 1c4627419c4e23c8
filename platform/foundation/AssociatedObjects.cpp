// The side table of attached values: one map per shard of objects, keyed by
// the object's address, so threads attaching to different objects rarely
// meet on one lock.
#include "platform/foundation/AssociatedObjects.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ns {

namespace {

using Attachments = std::vector<std::pair<const void*, Ref<Object>>>;

struct Shard {
    std::mutex mutex;
    std::unordered_map<const Object*, Attachments> objects;
};

constexpr std::size_t kShards = 16;

// Never destroyed: objects with attachments may outlive static destruction.
Shard& shardOf(const Object& object) {
    static auto* shards = new std::array<Shard, kShards>;
    return (*shards)[std::hash<const void*>{}(&object) % kShards];
}

}  // namespace

void setAssociatedObject(const Object& object, const void* key, Ref<Object> value) {
    Ref<Object> replaced;  // released after the lock, as its destruction may attach or detach in turn
    auto& shard = shardOf(object);
    {
        const std::lock_guard lock(shard.mutex);
        auto found = shard.objects.find(&object);
        if (found == shard.objects.end()) {
            if (!value) return;
            found = shard.objects.emplace(&object, Attachments{}).first;
            object.hasAssociations_.store(true, std::memory_order_release);
        }
        auto& attachments = found->second;
        for (auto at = attachments.begin(); at != attachments.end(); ++at) {
            if (at->first != key) continue;
            replaced = std::exchange(at->second, std::move(value));
            if (!at->second) attachments.erase(at);
            return;
        }
        if (value) attachments.emplace_back(key, std::move(value));
    }
}

Ref<Object> associatedObject(const Object& object, const void* key) {
    if (!object.hasAssociations_.load(std::memory_order_acquire)) return nullptr;
    auto& shard = shardOf(object);
    const std::lock_guard lock(shard.mutex);
    const auto found = shard.objects.find(&object);
    if (found == shard.objects.end()) return nullptr;
    for (const auto& [attachedKey, value] : found->second)
        if (attachedKey == key) return value;
    return nullptr;
}

void removeAssociatedObjects(const Object& object) {
    if (!object.hasAssociations_.load(std::memory_order_acquire)) return;
    Attachments removed;  // released after the lock
    auto& shard = shardOf(object);
    {
        const std::lock_guard lock(shard.mutex);
        const auto found = shard.objects.find(&object);
        if (found == shard.objects.end()) return;
        removed = std::move(found->second);
        shard.objects.erase(found);
    }
}

}  // namespace ns
