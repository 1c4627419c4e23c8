// The library's one central object per process, kept in the global hv, and
// the process-wide references to the platform's shared objects that the
// library reads instead of asking the platform each time.
//
// Every global is empty until start-up fills it and is never cleared
// afterwards; nothing fills one lazily. They are written only during
// start-up, on the thread that creates the instance, so readers on other
// threads need no lock.
#pragma once

#include <cstdint>

#include "platform/foundation/Object.hpp"

namespace ns {
class Application;
class Array;
class Bundle;
class DistributedNotificationCenter;
class FileManager;
class FontManager;
class NotificationCenter;
class ProcessInfo;
class URL;
class UserDefaults;
class Workspace;
}  // namespace ns

namespace basalt {

class Basalt final : public ns::Object {
public:
    // Starts the library and answers its instance, the one a process may
    // have, in this order: asserts that hv is empty; stores the instance in
    // hv and fills the other globals in their table order; creates the
    // support folder when it is missing; logs the build warning in a build
    // that keeps assertions but is not a debug build; installs
    // exceptionHandler for uncaught exceptions; checks the private
    // frameworks of the main bundle. A framework whose top-level file is not
    // a symbolic link means a damaged bundle: the damage alert is shown and
    // the process ends with status 0.
    static ns::Ref<Basalt> init();

    // Facts about the running application (its main bundle), read afresh on
    // every call. Absent entries of the information dictionary give absent
    // texts.
    ns::Ref<ns::String> appBundleIdentifier() const;
    // "CFBundleVersion" read as an integer: leading white space, a sign,
    // digits; 0 without digits, the nearest limit beyond 32 bits.
    std::int32_t appBuildNumber() const;
    ns::Ref<ns::String> appVersionString() const;
    ns::Ref<ns::String> appName() const;
    // ~/Library/Preferences/<identifier>.plist, expanded: the file the
    // preference store keeps.
    ns::Ref<ns::String> prefsPath() const;
    ns::Ref<ns::String> resDir() const;
    ns::Ref<ns::String> docDir() const;
    ns::Ref<ns::String> deskDir() const;
    // The Application Support folder with appName appended.
    ns::Ref<ns::String> suppDir() const;
    ns::Ref<ns::URL> prefsURL() const;
    ns::Ref<ns::URL> resURL() const;
    ns::Ref<ns::URL> docURL() const;
    ns::Ref<ns::URL> deskURL() const;
    // Asserts that the folder and appName are present.
    ns::Ref<ns::URL> suppURL() const;
    // NSHomeDirectory: $HOME, else the user database's.
    ns::Ref<ns::URL> homeURLInsideSandbox() const;
    // The user database's home folder of the real user; asserts that the
    // user has an entry.
    ns::Ref<ns::URL> homeURLOutsideSandbox() const;
    // The names in ~/Library/Logs/DiagnosticReports/, then in
    // /Library/Logs/DiagnosticReports/, that begin with appName (without
    // regard to case and diacritics), in listing order. Absent when the
    // first folder cannot be listed.
    ns::Ref<ns::Array> appCrashLogs() const;
    // SHA-1 of the main executable in lowercase hex; an unreadable
    // executable is digested as empty input.
    ns::Ref<ns::String> appChecksumSHA() const;

    // Opens a prepared support mail in the user's mail program: to the
    // bundle's "FeedbackEmail" (else the maker's address), with the
    // application's name, version, build and digest in the subject, and the
    // request text, machine model, system version and crash-report count in
    // the body; with the Option key held, the preferences file is attached
    // as base64.
    void sendSupportRequestMail(const ns::Ref<ns::String>& text) const;
    // Opens one of the maker's destinations: 1 the support mail, 2 the
    // beta sign-up mail, 3 the product page ("VendorProductPage", else the
    // maker's page for the application), 4 the "StoreProductPage", 5 that
    // page in the store application, 6 the "MacupdateProductPage". A
    // destination that is already a valid URL opens as it stands; other
    // texts are percent-escaped first. Any other choice, and a missing
    // entry, open nothing.
    void openURL(std::uint8_t choice) const;

    std::string_view className() const override;

    struct Construction {};  // only init constructs
    explicit Basalt(Construction) {}
};

extern ns::Ref<Basalt> hv;
extern ns::Ref<ns::UserDefaults> userDefaults;
extern ns::Ref<ns::FileManager> fileManager;
extern ns::Ref<ns::NotificationCenter> notificationCenter;
extern ns::Ref<ns::Bundle> bundle;
extern ns::Ref<ns::FontManager> fontManager;
extern ns::Ref<ns::DistributedNotificationCenter> distributedNotificationCenter;
extern ns::Ref<ns::Workspace> workspace;
extern ns::Ref<ns::Application> application;
extern ns::Ref<ns::ProcessInfo> processInfo;

}  // namespace basalt
