// The extension object: start-up, badge registration and the badge decision.
#include "extension/FinderSync.hpp"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "Basalt/Basalt.hpp"
#include "Basalt/Foundation+Halvern.hpp"
#include "extension/CodesignTool.hpp"
#include "extension/ToolOutput.hpp"
#include "extension/Verdict.hpp"
#include "extension/VerdictKey.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/findersync/FinderSyncController.hpp"
#include "platform/findersync/PrincipalClass.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/Unicode.hpp"

namespace pelloray {

namespace {

constexpr std::u16string_view kBadges[] = {u"green", u"yellow", u"red"};

// The class the extension's Info.plist names as its principal class.
const fi::PrincipalClass<FinderSync> kPrincipalClass("FinderSync");

void setBadge(std::u16string_view badge, const ns::Ref<ns::URL>& url) {
    fi::FinderSyncController::defaultController()->setBadgeIdentifier(ns::String::withUnits(badge), url);
}

}  // namespace

ns::Ref<ns::String> FinderSync::defaultCodesignTool() {
    std::error_code error;
    return codesignToolFor(std::filesystem::read_symlink("/proc/self/exe", error).string());
}

FinderSync::FinderSync() : FinderSync(defaultCodesignTool()) {}

FinderSync::FinderSync(ns::Ref<ns::String> codesignTool) : codesignTool_(std::move(codesignTool)) {
    // The library allows one instance per process; a later extension object
    // in the same process shares it.
    if (!basalt::hv) basalt::Basalt::init();
    setMyFolderURL(ns::URL::fileURLWithPath(ns::String::withUnits(u"/Applications")));
    fi::FinderSyncController::defaultController()->setDirectoryURLs(ns::Set::withObjects({myFolderURL()}));
    for (const auto badge : kBadges) {
        fi::FinderSyncController::defaultController()->setBadgeImage(
            ns::Image::imageNamed(ns::String::withUnits(badge)), ns::String::withUnits(badge),
            ns::String::withUnits(badge));
    }
}

void FinderSync::beginObservingDirectoryAtURL(const ns::Ref<ns::URL>&) {}

void FinderSync::endObservingDirectoryAtURL(const ns::Ref<ns::URL>&) {}

ns::Ref<ns::String> FinderSync::hashNameForApp(const ns::Ref<ns::URL>& app) const { return bundleVersionOf(app).key; }

ProbeResult FinderSync::probeSigning(const ns::Ref<ns::URL>& app) const {
    return runCodesignProbe(codesignTool_, {u"--verify", u"-v"}, app);
}

ProbeResult FinderSync::probeEntitlements(const ns::Ref<ns::URL>& app) const {
    return runCodesignProbe(codesignTool_, {u"-d", u"--entitlements", u":-"}, app);
}

ns::Ref<ns::String> FinderSync::signingOfApp(const ns::Ref<ns::URL>& app) const { return probeSigning(app).text; }

ns::Ref<ns::String> FinderSync::entitlementsOfApp(const ns::Ref<ns::URL>& app) const {
    return probeEntitlements(app).text;
}

bool FinderSync::answered(const ProbeResult& probe) {
    switch (probe.outcome) {
        case ProbeResult::Outcome::Finished: return true;
        case ProbeResult::Outcome::Interrupted: return false;
        case ProbeResult::Outcome::CannotStart: break;
    }
    // Said once: every bundle waits for the same tool. The extension object
    // lives as long as its process.
    std::call_once(cannotStartReported_, [this] {
        std::fprintf(stderr,
                     "PellorayExt: the code-signing tool %s cannot be started; bundles stay unbadged until it can\n",
                     codesignTool_->UTF8String().c_str());
    });
    return false;
}

void FinderSync::requestBadgeIdentifierForURL(const ns::Ref<ns::URL>& url) {
    const auto path = url ? url->path() : nullptr;
    if (!path || !path->hasSuffix(u".app")) return;
    // No file has a name holding U+0000, so there is nothing to examine.
    if (path->view().find(u'\0') != std::u16string_view::npos) return;

    const auto version = bundleVersionAt(path);
    auto record = [&key = version.key](Verdict verdict) {
        if (key) basalt::setDefaultInt(key, pelloray::record(verdict));
    };
    if (version.key) {
        switch (basalt::defaultInt(version.key)) {
            case pelloray::record(Verdict::Examining): setBadge(u"red", url); return;
            case pelloray::record(Verdict::Signed): setBadge(u"yellow", url); return;
            case pelloray::record(Verdict::Sandboxed): setBadge(u"green", url); return;
            case pelloray::record(Verdict::NotExamined): break;
            default: return;  // a foreign value: leave the bundle alone
        }
    }

    // A probe without an answer leaves no verdict: the bundle is examined
    // again at its next request.
    record(Verdict::Examining);
    const auto signing = probeSigning(url);
    if (!answered(signing)) {
        record(Verdict::NotExamined);
        return;
    }
    if (!signing.text || !signatureVerifies(signing.text->view(), path->view())) {
        setBadge(u"red", url);
        return;
    }
    const auto entitlements = probeEntitlements(url);
    if (!answered(entitlements)) {
        record(Verdict::NotExamined);
        return;
    }
    record(Verdict::Signed);
    const auto executable = ns::unicode::decodeUTF8(version.executable).value_or(std::u16string());
    if (!entitlements.text || !isSandboxed(entitlements.text->view(), path->view(), executable)) {
        setBadge(u"yellow", url);
        return;
    }
    setBadge(u"green", url);
    record(Verdict::Sandboxed);
}

ns::Ref<ns::URL> FinderSync::myFolderURL() const {
    const std::lock_guard lock(folderMutex_);
    return myFolderURL_;
}

void FinderSync::setMyFolderURL(ns::Ref<ns::URL> url) {
    const std::lock_guard lock(folderMutex_);
    myFolderURL_ = std::move(url);
}

std::string_view FinderSync::className() const { return "FinderSync"; }

}  // namespace pelloray
