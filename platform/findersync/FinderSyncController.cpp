// The record of folders, badges and assignments the extension gave the file
// browser.
#include "platform/findersync/FinderSyncController.hpp"

#include "platform/appkit/Image.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace fi {

ns::Ref<FinderSyncController> FinderSyncController::defaultController() {
    static const auto instance = std::make_shared<FinderSyncController>();
    return instance;
}

void FinderSyncController::setDirectoryURLs(const ns::Ref<ns::Set>& urls) {
    const auto copied = urls ? std::static_pointer_cast<ns::Set>(urls->copy()) : ns::Set::set();
    Observer observer;
    {
        const std::lock_guard lock(mutex_);
        directoryURLs_ = copied;
        observer = observer_;
    }
    if (observer.directoryURLsChanged) observer.directoryURLsChanged(copied);
}

ns::Ref<ns::Set> FinderSyncController::directoryURLs() const {
    const std::lock_guard lock(mutex_);
    return directoryURLs_ ? directoryURLs_ : ns::Set::set();
}

void FinderSyncController::setBadgeImage(const ns::Ref<ns::Image>& image, const ns::Ref<ns::String>& label,
                                         const ns::Ref<ns::String>& identifier) {
    const BadgeRegistration registration{image, label, identifier};
    Observer observer;
    {
        const std::lock_guard lock(mutex_);
        registrations_.push_back(registration);
        observer = observer_;
    }
    if (observer.badgeRegistered) observer.badgeRegistered(registration);
}

void FinderSyncController::setBadgeIdentifier(const ns::Ref<ns::String>& identifier, const ns::Ref<ns::URL>& url) {
    const BadgeAssignment assignment{identifier, url};
    Observer observer;
    {
        const std::lock_guard lock(mutex_);
        latestBadges_[url] = identifier;
        observer = observer_;
    }
    if (observer.badgeSet) observer.badgeSet(assignment);
}

std::vector<BadgeRegistration> FinderSyncController::badgeRegistrations() const {
    const std::lock_guard lock(mutex_);
    return registrations_;
}

ns::Ref<ns::String> FinderSyncController::badgeIdentifierForURL(const ns::Ref<ns::URL>& url) const {
    const std::lock_guard lock(mutex_);
    const auto found = latestBadges_.find(url);
    return found == latestBadges_.end() ? nullptr : found->second;
}

void FinderSyncController::setObserver(Observer observer) {
    const std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void FinderSyncController::reset() {
    const std::lock_guard lock(mutex_);
    directoryURLs_.reset();
    registrations_.clear();
    latestBadges_.clear();
    observer_ = Observer{};
}

std::string_view FinderSyncController::className() const { return "FIFinderSyncController"; }

}  // namespace fi
