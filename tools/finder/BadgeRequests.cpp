// The worker pool that sends badge requests and collects the answers.
#include "tools/finder/BadgeRequests.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/findersync/FinderSync.hpp"
#include "platform/findersync/FinderSyncController.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace pelloray::finder {

namespace {

// The listing knows whether the item is a folder, so making its URL needs
// no look at the file system.
ns::Ref<ns::URL> urlOf(const ListedItem& item) {
    return ns::URL::fileURLWithPath(ns::String::withFileSystemRepresentation(item.path.native()), item.isFolder);
}

}  // namespace

std::vector<BadgedItem> requestBadges(fi::FinderSync& extension, const std::vector<ListedItem>& items, unsigned workers,
                                      const std::function<void(std::size_t, std::size_t)>& progress) {
    std::vector<ns::Ref<ns::URL>> urls;
    urls.reserve(items.size());
    for (const auto& item : items) urls.push_back(urlOf(item));

    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::mutex progressMutex;
    auto lastReport = std::chrono::steady_clock::now();
    auto work = [&] {
        for (std::size_t i = next++; i < urls.size(); i = next++) {
            extension.requestBadgeIdentifierForURL(urls[i]);
            const std::size_t finished = ++done;
            const std::unique_lock lock(progressMutex, std::try_to_lock);
            if (!lock.owns_lock()) continue;
            const auto now = std::chrono::steady_clock::now();
            if (finished == urls.size() || now - lastReport > std::chrono::milliseconds(200)) {
                lastReport = now;
                progress(finished, urls.size());
            }
        }
    };
    std::vector<std::thread> pool;
    const unsigned count = std::max(1u, std::min<unsigned>(workers, static_cast<unsigned>(urls.size())));
    for (unsigned i = 0; i < count; ++i) pool.emplace_back(work);
    for (auto& thread : pool) thread.join();

    const auto controller = fi::FinderSyncController::defaultController();
    std::vector<BadgedItem> result;
    result.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        result.push_back(BadgedItem{items[i].path, ns::utf8(controller->badgeIdentifierForURL(urls[i]))});
    return result;
}

}  // namespace pelloray::finder
