// The extension object: start-up, badge registration and the badge decision.
#include "extension/FinderSync.hpp"

#include <cstdio>
#include <filesystem>
#include <mutex>

#include "Basalt/Basalt.hpp"
#include "Basalt/Foundation+Halvern.hpp"
#include "extension/VerdictKey.hpp"
#include "platform/appkit/Image.hpp"
#include "platform/codesign/ToolLocation.hpp"
#include "platform/findersync/FinderSyncController.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/Unicode.hpp"

#if !defined(PELLORAY_CODESIGN_TOOL) || !defined(PELLORAY_INSTALLED_CODESIGN_TOOL) || !defined(PELLORAY_BUILD_TREE)
#error "the build must name the code-signing program (pelloray_use_codesign_tool)"
#endif

namespace {

// The verdict records, by how far an examination got.
enum Verdict : std::int64_t { kNotExamined = 0, kExamining = 1, kSigned = 2, kSandboxed = 3 };

constexpr std::u16string_view kBadges[] = {u"green", u"yellow", u"red"};
constexpr std::u16string_view kVerifiedPhrase = u"satisfies its Designated Requirement";
constexpr std::u16string_view kPlistStart = u"<?xml";
constexpr std::u16string_view kSandboxEntitlement = u"com.apple.security.app-sandbox";

void setBadge(std::u16string_view badge, const ns::Ref<ns::URL>& url) {
    fi::FinderSyncController::defaultController()->setBadgeIdentifier(ns::String::withUnits(badge), url);
}

// The first property list in the tool's output: from the first "<?xml" up to
// the second one (or the end), which drops whatever came before it.
ns::Ref<ns::Data> firstPropertyList(const ns::String& output) {
    const auto units = output.view();
    const auto start = units.find(kPlistStart);
    const auto next = units.find(kPlistStart, start + kPlistStart.size());
    const auto piece =
        units.substr(start, next == std::u16string_view::npos ? std::u16string_view::npos : next - start);
    return ns::Data::withString(ns::unicode::encodeUTF8(piece));
}

// True for a boolean true or a number other than zero.
bool isSandboxed(const ns::String& entitlementsOutput) {
    ns::Ref<ns::Error> error;
    const auto plist = ns::PropertyListSerialization::propertyListWithData(
        firstPropertyList(entitlementsOutput), ns::PropertyListMutability::Immutable, nullptr, &error);
    const auto entitlements = ns::cast<ns::Dictionary>(plist);
    if (!entitlements || error) return false;
    const auto entry = entitlements->objectForKeyAs<ns::Number>(kSandboxEntitlement);
    return entry && entry->boolValue();
}

// Said once per process: every bundle waits for the same missing tool.
void reportToolCannotStart(const ns::String& tool) {
    static std::once_flag reported;
    std::call_once(reported, [&tool] {
        std::fprintf(stderr,
                     "PellorayExt: the code-signing tool %s cannot be started; bundles stay unbadged until it can\n",
                     tool.UTF8String().c_str());
    });
}

}  // namespace

ns::Ref<ns::String> FinderSync::defaultCodesignTool() {
    std::error_code error;
    const auto running = std::filesystem::read_symlink("/proc/self/exe", error).string();
    return ns::String::withUTF8Lossy(ns::codesign::codesignToolFor(running, PELLORAY_BUILD_TREE, PELLORAY_CODESIGN_TOOL,
                                                                   PELLORAY_INSTALLED_CODESIGN_TOOL));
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

ns::Ref<ns::String> FinderSync::hashNameForApp(const ns::Ref<ns::URL>& app) const { return verdictKeyForApp(app); }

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

void FinderSync::requestBadgeIdentifierForURL(const ns::Ref<ns::URL>& url) {
    const auto path = url ? url->path() : nullptr;
    if (!path || !path->hasSuffix(u".app")) return;

    const auto key = hashNameForApp(url);
    auto record = [&key](Verdict verdict) {
        if (key) basalt::setDefaultInt(key, verdict);
    };
    if (key) {
        switch (basalt::defaultInt(key)) {
            case kExamining: setBadge(u"red", url); return;
            case kSigned: setBadge(u"yellow", url); return;
            case kSandboxed: setBadge(u"green", url); return;
            case kNotExamined: break;
            default: return;  // a foreign value: leave the bundle alone
        }
    }

    record(kExamining);
    const auto signing = probeSigning(url);
    if (!signing.launched) {
        // No verdict about the bundle: it is examined again once the tool runs.
        reportToolCannotStart(*codesignTool_);
        record(kNotExamined);
        return;
    }
    if (!basalt::contains(signing.text, ns::String::withUnits(kVerifiedPhrase))) {
        setBadge(u"red", url);
        return;
    }
    const auto entitlements = probeEntitlements(url);
    if (!entitlements.launched) {
        reportToolCannotStart(*codesignTool_);
        record(kNotExamined);
        return;
    }
    record(kSigned);
    if (!basalt::contains(entitlements.text, ns::String::withUnits(kPlistStart)) || !isSandboxed(*entitlements.text)) {
        setBadge(u"yellow", url);
        return;
    }
    setBadge(u"green", url);
    record(kSandboxed);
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
