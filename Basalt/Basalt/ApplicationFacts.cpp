// The application facts of the library instance: the main bundle's
// information entries, its folders, the user's standard folders, the crash
// reports and the executable's digest.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "Basalt/Basalt/Constructors.hpp"
#include "Basalt/Basalt/Library.hpp"
#include "Basalt/Basalt/SourceGroups.hpp"
#include "Basalt/Foundation+Halvern/ArrayDerivation.hpp"
#include "Basalt/Foundation+Halvern/Digests.hpp"
#include "Basalt/Foundation+Halvern/FileListings.hpp"
#include "Basalt/Foundation+Halvern/PathResolution.hpp"
#include "Basalt/Foundation+Halvern/URLConversions.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Assert.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/StandardPaths.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

namespace basalt {

using ns::operator""_s;

namespace {

ns::Ref<ns::Bundle> mainBundle() { return ns::Bundle::mainBundle(); }

ns::Ref<ns::String> infoText(std::u16string_view key) {
    return ns::cast<ns::String>(mainBundle()->objectForInfoDictionaryKey(key));
}

// The integer reading of an information entry, cut to 32 bits.
std::int32_t infoInteger(std::u16string_view key) {
    const auto entry = mainBundle()->objectForInfoDictionaryKey(key);
    long long value = 0;
    if (const auto text = ns::cast<ns::String>(entry))
        value = text->longLongValue();
    else if (const auto number = ns::cast<ns::Number>(entry))
        value = number->integerValue();
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

ns::Ref<ns::String> firstSearchPath(ns::NSSearchPathDirectory directory) {
    const auto paths = ns::NSSearchPathForDirectoriesInDomains(directory, ns::NSUserDomainMask, true);
    return expanded(paths->objectAtIndexAs<ns::String>(0));
}

ns::Ref<ns::URL> firstFolderURL(ns::NSSearchPathDirectory directory) {
    const auto urls = ns::URLsForDirectoryInDomains(directory, ns::NSUserDomainMask);
    return urls->isEmpty() ? nullptr : urls->objectAtIndexAs<ns::URL>(0);
}

ns::Ref<ns::URL> folderURL(const ns::Ref<ns::String>& path) {
    return path ? ns::URL::fileURLWithPath(path, true) : nullptr;
}

}  // namespace

ns::Ref<ns::String> Basalt::appBundleIdentifier() const { return mainBundle()->bundleIdentifier(); }

std::int32_t Basalt::appBuildNumber() const { return infoInteger(u"CFBundleVersion"); }

ns::Ref<ns::String> Basalt::appVersionString() const { return infoText(u"CFBundleShortVersionString"); }

ns::Ref<ns::String> Basalt::appName() const { return infoText(u"CFBundleName"); }

ns::Ref<ns::String> Basalt::prefsPath() const {
    return expanded(makeString("~/Library/Preferences/%@.plist", appBundleIdentifier()));
}

ns::Ref<ns::String> Basalt::resDir() const { return mainBundle()->resourcePath(); }

ns::Ref<ns::String> Basalt::docDir() const { return firstSearchPath(ns::NSDocumentDirectory); }

ns::Ref<ns::String> Basalt::deskDir() const { return firstSearchPath(ns::NSDesktopDirectory); }

ns::Ref<ns::String> Basalt::suppDir() const {
    const auto folder = firstSearchPath(ns::NSApplicationSupportDirectory);
    const auto name = appName();
    return folder && name ? folder->stringByAppendingPathComponent(name->view()) : folder;
}

ns::Ref<ns::URL> Basalt::prefsURL() const { return fileURL(prefsPath()); }

ns::Ref<ns::URL> Basalt::resURL() const { return folderURL(resDir()); }

ns::Ref<ns::URL> Basalt::docURL() const { return firstFolderURL(ns::NSDocumentDirectory); }

ns::Ref<ns::URL> Basalt::deskURL() const { return firstFolderURL(ns::NSDesktopDirectory); }

ns::Ref<ns::URL> Basalt::suppURL() const {
    const auto dir = firstFolderURL(ns::NSApplicationSupportDirectory);
    const auto name = appName();
    NS_ASSERT_TEXT(dir && name, "dir && self.appName", "-[Basalt suppURL]", kBasaltGroup);
    return add(dir, name);
}

ns::Ref<ns::URL> Basalt::homeURLInsideSandbox() const { return folderURL(ns::NSHomeDirectory()); }

ns::Ref<ns::URL> Basalt::homeURLOutsideSandbox() const {
    const passwd* pw = getpwuid(getuid());
    NS_ASSERT(pw, "-[Basalt homeURLOutsideSandbox]", kBasaltGroup);
    return folderURL(ns::String::withUTF8Lossy(pw->pw_dir ? pw->pw_dir : ""));
}

ns::Ref<ns::Array> Basalt::appCrashLogs() const {
    const auto userReports = dirContents(expanded(u"~/Library/Logs/DiagnosticReports/"_s));
    if (!userReports) return nullptr;
    auto reports = ns::MutableArray::withArray(*userReports);
    if (const auto systemReports = dirContents(u"/Library/Logs/DiagnosticReports/"_s))
        reports->addObjectsFromArray(*systemReports);
    return filteredUsingPredicateString(reports, "self BEGINSWITH[cd] %@", appName());
}

ns::Ref<ns::String> Basalt::appChecksumSHA() const {
    const auto executable = mainBundle()->executablePath();
    const auto bytes = executable ? ns::Data::dataWithContentsOfFile(executable) : nullptr;
    return SHA1(bytes ? bytes : ns::Data::data());
}

}  // namespace basalt
