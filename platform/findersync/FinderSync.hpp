// The base class of file-browser extensions. The file browser tells the
// extension when it starts and stops showing a monitored folder, and asks it
// for the badge of every item it shows there.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class URL;
}

namespace fi {

class FinderSync : public ns::Object {
public:
    virtual void beginObservingDirectoryAtURL(const ns::Ref<ns::URL>& url);
    virtual void endObservingDirectoryAtURL(const ns::Ref<ns::URL>& url);
    // Called on one of the file browser's threads, several at once. The
    // answer, if any, goes to the controller's setBadgeIdentifier.
    virtual void requestBadgeIdentifierForURL(const ns::Ref<ns::URL>& url);

    std::string_view className() const override;
};

}  // namespace fi
