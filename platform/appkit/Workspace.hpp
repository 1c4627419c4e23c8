// The shared workspace: the desktop's services for opening things.
#pragma once

#include <functional>
#include <mutex>

#include "platform/foundation/Object.hpp"

namespace ns {

class URL;

class Workspace final : public Object {
public:
    // Whatever opens a URL in place of the desktop; true when it was taken.
    using URLOpener = std::function<bool(const Ref<URL>&)>;

    static Ref<Workspace> sharedWorkspace();

    // Hands url to the desktop's default application for it: "xdg-open"
    // from the PATH, started without a shell, with the URL as its one
    // argument and nothing on its standard input or output. Answers whether
    // the opener could be started; it is not waited for (it may stay as long
    // as the application it starts) and is collected when it ends, so it
    // leaves no zombie. False for an absent URL, a URL without a scheme, and
    // when no xdg-open can be found or started.
    bool openURL(const Ref<URL>& url);

    // Installs opener in place of xdg-open for every later openURL, so that
    // tests record what would be opened; an empty opener restores xdg-open.
    void setURLOpener(URLOpener opener);

    std::string_view className() const override;

private:
    std::mutex mutex_;
    URLOpener opener_;
};

}  // namespace ns
