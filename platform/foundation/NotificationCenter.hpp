// Notification centres: observers register a block for a notification name
// and are called, on the posting thread, for each notification posted.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/foundation/Object.hpp"

namespace ns {

class Dictionary;

class Notification final : public Object {
public:
    Notification(Ref<String> name, Ref<Object> object, Ref<Dictionary> userInfo)
        : name_(std::move(name)), object_(std::move(object)), userInfo_(std::move(userInfo)) {}

    const Ref<String>& name() const noexcept { return name_; }
    const Ref<Object>& object() const noexcept { return object_; }
    const Ref<Dictionary>& userInfo() const noexcept { return userInfo_; }

    std::string_view className() const override;

private:
    Ref<String> name_;
    Ref<Object> object_;
    Ref<Dictionary> userInfo_;
};

class NotificationCenter : public Object {
public:
    using Block = std::function<void(const Ref<Notification>&)>;

    // The process's own centre.
    static Ref<NotificationCenter> defaultCenter();

    // Calls block for every notification named name (every notification
    // when name is absent). The answer is the token for removeObserver.
    Ref<Object> addObserverForName(const Ref<String>& name, Block block);
    void removeObserver(const Ref<Object>& token);
    void postNotificationName(const Ref<String>& name, const Ref<Object>& object,
                              const Ref<Dictionary>& userInfo = nullptr);

    std::string_view className() const override;

private:
    struct Observer {
        Ref<Object> token;
        Ref<String> name;
        Block block;
    };
    std::mutex mutex_;
    std::vector<Observer> observers_;
};

// The system-wide centre. Nothing in this system crosses processes through
// it yet, so it delivers within the process like the default centre.
class DistributedNotificationCenter final : public NotificationCenter {
public:
    static Ref<DistributedNotificationCenter> defaultCenter();

    std::string_view className() const override;
};

}  // namespace ns
