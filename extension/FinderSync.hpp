// The extension's principal object: it starts the library, monitors
// "/Applications", registers the three badges, and answers each badge
// request with the bundle's verdict, examining each version of a bundle once
// with the code-signing tool and remembering the verdict in the preference
// store.
#pragma once

#include <mutex>

#include "extension/CodesignProbe.hpp"
#include "platform/findersync/FinderSync.hpp"

namespace ns {
class URL;
}

namespace pelloray {

class FinderSync final : public fi::FinderSync {
public:
    // The code-signing tool the build was configured with: the build tree's
    // while this program runs from the build tree, else the installed one.
    static ns::Ref<ns::String> defaultCodesignTool();

    FinderSync();
    // The same object with another code-signing program, for tests.
    explicit FinderSync(ns::Ref<ns::String> codesignTool);

    void beginObservingDirectoryAtURL(const ns::Ref<ns::URL>& url) override;
    void endObservingDirectoryAtURL(const ns::Ref<ns::URL>& url) override;
    // The verdict key: the bundle's path, the SHA-1 of its Info.plist and
    // the size of its main executable; absent when it cannot be formed.
    ns::Ref<ns::String> hashNameForApp(const ns::Ref<ns::URL>& app) const;
    // Everything the tool prints for "--verify -v", as one text; absent when
    // the tool cannot be started or does not finish.
    ns::Ref<ns::String> signingOfApp(const ns::Ref<ns::URL>& app) const;
    // Everything the tool prints for "-d --entitlements :-", likewise.
    ns::Ref<ns::String> entitlementsOfApp(const ns::Ref<ns::URL>& app) const;
    void requestBadgeIdentifierForURL(const ns::Ref<ns::URL>& url) override;

    ns::Ref<ns::URL> myFolderURL() const;
    void setMyFolderURL(ns::Ref<ns::URL> url);

    std::string_view className() const override;

private:
    ProbeResult probeSigning(const ns::Ref<ns::URL>& app) const;
    ProbeResult probeEntitlements(const ns::Ref<ns::URL>& app) const;
    // False for a probe that gave no answer, after saying once that the
    // tool cannot be started when that is why.
    bool answered(const ProbeResult& probe);

    ns::Ref<ns::String> codesignTool_;
    mutable std::mutex folderMutex_;
    ns::Ref<ns::URL> myFolderURL_;
    std::once_flag cannotStartReported_;
};

}  // namespace pelloray
