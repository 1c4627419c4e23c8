// Delivery of notifications to the blocks observing them.
#include "platform/foundation/NotificationCenter.hpp"

#include <algorithm>

#include "platform/foundation/String.hpp"

namespace ns {

std::string_view Notification::className() const { return "NSNotification"; }

Ref<NotificationCenter> NotificationCenter::defaultCenter() {
    static const auto instance = std::make_shared<NotificationCenter>();
    return instance;
}

Ref<Object> NotificationCenter::addObserverForName(const Ref<String>& name, Block block) {
    auto token = std::make_shared<Object>();
    const std::lock_guard lock(mutex_);
    observers_.push_back(Observer{token, name, std::move(block)});
    return token;
}

void NotificationCenter::removeObserver(const Ref<Object>& token) {
    const std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const Observer& observer) { return observer.token == token; });
}

void NotificationCenter::postNotificationName(const Ref<String>& name, const Ref<Object>& object,
                                              const Ref<Dictionary>& userInfo) {
    const auto notification = std::make_shared<Notification>(name, object, userInfo);
    std::vector<Block> receivers;
    {
        // Blocks run outside the lock, so they may add or remove observers.
        const std::lock_guard lock(mutex_);
        for (const auto& observer : observers_)
            if (!observer.name || ns::isEqual(observer.name, name)) receivers.push_back(observer.block);
    }
    for (const auto& receive : receivers) receive(notification);
}

std::string_view NotificationCenter::className() const { return "NSNotificationCenter"; }

Ref<DistributedNotificationCenter> DistributedNotificationCenter::defaultCenter() {
    static const auto instance = std::make_shared<DistributedNotificationCenter>();
    return instance;
}

std::string_view DistributedNotificationCenter::className() const { return "NSDistributedNotificationCenter"; }

}  // namespace ns
