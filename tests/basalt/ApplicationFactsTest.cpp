// The application facts of the library instance, read from a real bundle by
// a copy of this program running inside it, and the readings of the
// information entries.
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Basalt.hpp"
#include "basalt/TestBundle.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/ChildTest.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

using ns::utf8;
using testing_support::writeFile;

namespace {

constexpr const char* kReportVariable = "PELLORAY_FACTS_REPORT";

std::string text(const ns::Ref<ns::URL>& url) { return url ? utf8(url->absoluteString()) : "<absent>"; }
std::string text(const ns::Ref<ns::String>& value) { return value ? utf8(value) : "<absent>"; }
std::string text(const ns::Ref<ns::Array>& list) {
    if (!list) return "<absent>";
    std::string joined;
    for (const auto& member : *list) joined += utf8(ns::cast<ns::String>(member)) + ";";
    return joined;
}

std::map<std::string, std::string> readReport(const std::filesystem::path& path) {
    std::map<std::string, std::string> report;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const auto tab = line.find('\t');
        report[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return report;
}

std::string sha1sum(const std::filesystem::path& file) {
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("sha1sum '" + file.string() + "'").c_str(), "r"), pclose);
    char digest[41] = {};
    return pipe && std::fread(digest, 1, 40, pipe.get()) == 40 ? std::string(digest) : "";
}

// Run as a child from inside a bundle: starts the library and writes every
// fact, one per line. Skipped otherwise.
TEST(ApplicationFactsChild, ReportsEveryFact) {
    const char* report = std::getenv(kReportVariable);
    if (!report) GTEST_SKIP() << "runs only as a child of ApplicationFacts.AreReadFromTheBundleAroundTheExecutable";
    const auto hv = basalt::Basalt::init();
    std::ofstream out(report);
    out << "appBundleIdentifier\t" << text(hv->appBundleIdentifier()) << "\n"
        << "appBuildNumber\t" << hv->appBuildNumber() << "\n"
        << "appVersionString\t" << text(hv->appVersionString()) << "\n"
        << "appName\t" << text(hv->appName()) << "\n"
        << "prefsPath\t" << text(hv->prefsPath()) << "\n"
        << "resDir\t" << text(hv->resDir()) << "\n"
        << "docDir\t" << text(hv->docDir()) << "\n"
        << "deskDir\t" << text(hv->deskDir()) << "\n"
        << "suppDir\t" << text(hv->suppDir()) << "\n"
        << "prefsURL\t" << text(hv->prefsURL()) << "\n"
        << "resURL\t" << text(hv->resURL()) << "\n"
        << "docURL\t" << text(hv->docURL()) << "\n"
        << "deskURL\t" << text(hv->deskURL()) << "\n"
        << "suppURL\t" << text(hv->suppURL()) << "\n"
        << "homeURLInsideSandbox\t" << text(hv->homeURLInsideSandbox()) << "\n"
        << "homeURLOutsideSandbox\t" << text(hv->homeURLOutsideSandbox()) << "\n"
        << "appCrashLogs\t" << text(hv->appCrashLogs()) << "\n"
        << "appChecksumSHA\t" << text(hv->appChecksumSHA()) << "\n";
}

class ApplicationFacts : public ::testing::Test {
protected:
    std::map<std::string, std::string> runInBundle(const test_bundle::InfoEntries& info) {
        test_bundle::writeInfo(app_, info);
        const auto executable = test_bundle::copyRunningProgram(app_, "Pelloray");
        const auto report = folder_ / "report";
        EXPECT_EQ(testing_support::runTestInChild("ApplicationFactsChild.ReportsEveryFact",
                                                  {std::string(kReportVariable) + "=" + report.string(),
                                                   "HOME=" + home_, "XDG_DATA_HOME=", "XDG_CONFIG_HOME="},
                                                  executable.string()),
                  0);
        return readReport(report);
    }

    testing_support::TemporaryFolder folder_;
    const std::filesystem::path app_ = folder_ / "Pelloray.app";
    const std::string home_ = (folder_ / "home").string();
};

TEST_F(ApplicationFacts, AreReadFromTheBundleAroundTheExecutable) {
    writeFile(home_ + "/Library/Logs/DiagnosticReports/pelloray_2024-01-01_host.crash", "");
    writeFile(home_ + "/Library/Logs/DiagnosticReports/Other.crash", "");
    writeFile(home_ + "/.config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    const auto facts = runInBundle({{"CFBundleIdentifier", "com.example.pelloray"},
                                    {"CFBundleName", "Pelloray"},
                                    {"CFBundleShortVersionString", "2.1"},
                                    {"CFBundleVersion", "512"},
                                    {"CFBundleExecutable", "Pelloray"}});
    const std::string app = std::filesystem::canonical(app_).string();
    const passwd* user = getpwuid(getuid());
    ASSERT_TRUE(user);
    const std::map<std::string, std::string> expected = {
        {"appBundleIdentifier", "com.example.pelloray"},
        {"appBuildNumber", "512"},
        {"appVersionString", "2.1"},
        {"appName", "Pelloray"},
        {"prefsPath", home_ + "/Library/Preferences/com.example.pelloray.plist"},
        {"resDir", app + "/Contents/Resources"},
        {"docDir", home_ + "/Documents"},
        {"deskDir", home_ + "/Schreibtisch"},
        {"suppDir", home_ + "/.local/share/Pelloray"},
        {"prefsURL", "file://" + home_ + "/Library/Preferences/com.example.pelloray.plist"},
        {"resURL", "file://" + app + "/Contents/Resources/"},
        {"docURL", "file://" + home_ + "/Documents/"},
        {"deskURL", "file://" + home_ + "/Schreibtisch/"},
        {"suppURL", "file://" + home_ + "/.local/share/Pelloray"},
        {"homeURLInsideSandbox", "file://" + home_ + "/"},
        {"homeURLOutsideSandbox",
         "file://" + std::string(user->pw_dir) + (std::string(user->pw_dir) == "/" ? "" : "/")},
        {"appCrashLogs", "pelloray_2024-01-01_host.crash;"},
        {"appChecksumSHA", sha1sum(app + "/Contents/MacOS/Pelloray")},
    };
    EXPECT_EQ(facts, expected);
}

TEST_F(ApplicationFacts, MissingEntriesAndAnUnreadableExecutable) {
    // No identifier, version or build; the executable the Info.plist names
    // does not exist; no crash-report folder.
    const auto facts = runInBundle({{"CFBundleName", "Pelloray"}, {"CFBundleExecutable", "Missing"}});
    EXPECT_EQ(facts.at("appBundleIdentifier"), "<absent>");
    EXPECT_EQ(facts.at("appBuildNumber"), "0");
    EXPECT_EQ(facts.at("appVersionString"), "<absent>");
    EXPECT_EQ(facts.at("prefsPath"), home_ + "/Library/Preferences/(null).plist");
    EXPECT_EQ(facts.at("appCrashLogs"), "<absent>");
    EXPECT_EQ(facts.at("appChecksumSHA"), "da39a3ee5e6b4b0d3255bfef95601890afd80709");  // SHA-1 of nothing
}

// The readings of the build entry, with the bundle chosen in process.
TEST(ApplicationFactsReadings, TheBuildNumberIsTheEntrysIntegerReading) {
    const testing_support::TemporaryFolder folder;
    const auto hv = std::make_shared<basalt::Basalt>(basalt::Basalt::Construction{});
    const struct {
        const char* entry;
        std::int32_t number;
    } cases[] = {
        {"512", 512},
        {"1.2.3", 1},
        {"  -42x", -42},
        {"build 7", 0},
        {"", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    int made = 0;
    for (const auto& c : cases) {
        const auto app = folder.path() / ("App" + std::to_string(made++) + ".app");
        test_bundle::writeInfo(app, {{"CFBundleVersion", c.entry}});
        ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(ns::String::withUTF8(app.string())));
        EXPECT_EQ(hv->appBuildNumber(), c.number) << c.entry;
    }
    ns::Bundle::setMainBundle(nullptr);
}

}  // namespace
