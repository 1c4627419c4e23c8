// The extension's link to the file browser: which folders it monitors,
// which badges it offers, and which badge each item gets. The controller
// keeps the folders, the badges in order of registration and the latest
// badge of each item, and passes each change to the host through an
// observer.
#pragma once

#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Object.hpp"

namespace ns {
class Image;
class Set;
class URL;
}  // namespace ns

namespace fi {

struct BadgeRegistration {
    ns::Ref<ns::Image> image;  // absent when the image resource is missing
    ns::Ref<ns::String> label;
    ns::Ref<ns::String> identifier;
};

struct BadgeAssignment {
    ns::Ref<ns::String> identifier;
    ns::Ref<ns::URL> url;
};

class FinderSyncController final : public ns::Object {
public:
    // What the host learns from the controller, as it happens.
    struct Observer {
        std::function<void(const ns::Ref<ns::Set>& urls)> directoryURLsChanged;
        std::function<void(const BadgeRegistration&)> badgeRegistered;
        std::function<void(const BadgeAssignment&)> badgeSet;
    };

    static ns::Ref<FinderSyncController> defaultController();

    void setDirectoryURLs(const ns::Ref<ns::Set>& urls);
    ns::Ref<ns::Set> directoryURLs() const;
    void setBadgeImage(const ns::Ref<ns::Image>& image, const ns::Ref<ns::String>& label,
                       const ns::Ref<ns::String>& identifier);
    // Safe to call from several threads at once.
    void setBadgeIdentifier(const ns::Ref<ns::String>& identifier, const ns::Ref<ns::URL>& url);

    std::vector<BadgeRegistration> badgeRegistrations() const;
    // The last badge set for url (compared by value), or absent.
    ns::Ref<ns::String> badgeIdentifierForURL(const ns::Ref<ns::URL>& url) const;

    void setObserver(Observer observer);
    // Forgets every folder, badge and assignment, for a fresh start.
    void reset();

    std::string_view className() const override;

private:
    mutable std::mutex mutex_;
    ns::Ref<ns::Set> directoryURLs_;
    std::vector<BadgeRegistration> registrations_;
    std::unordered_map<ns::Ref<ns::Object>, ns::Ref<ns::String>, ns::ObjectHash, ns::ObjectEqual> latestBadges_;
    Observer observer_;
};

}  // namespace fi
