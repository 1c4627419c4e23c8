// The badge-request sandbox: isolated preferences, bundles and a fake tool.
#include "extension/BadgeFixture.hpp"

#include <cstdlib>
#include <sstream>

#include "Basalt/Foundation+Halvern.hpp"
#include "extension/VerdictKey.hpp"
#include "platform/findersync/FinderSyncController.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Logs each run, its arguments (one per line, bracketed) and its working
// folder, then prints the chosen output on the chosen streams.
constexpr const char* kFakeTool = R"SH(here="$(dirname "$0")"
echo run >> "$here/runs.log"
: > "$here/args.log"
for argument in "$@"; do printf '[%s]\n' "$argument" >> "$here/args.log"; done
pwd > "$here/cwd.log"
case "$1" in
  --verify) cat "$here/verify.err" >&2; cat "$here/verify.out" ;;
  -d) cat "$here/entitlements.err" >&2; cat "$here/entitlements.out" ;;
esac
)SH";

}  // namespace

std::string verifiedOutput(const std::string& path) {
    return path + ": valid on disk\n" + path + ": satisfies its Designated Requirement\n";
}

std::string entitlementsPlist(const std::string& sandboxEntry) {
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n"
        "\t<key>com.apple.security.network.client</key>\n\t<true/>\n";
    if (!sandboxEntry.empty()) plist += "\t<key>com.apple.security.app-sandbox</key>\n\t" + sandboxEntry + "\n";
    return plist + "</dict>\n</plist>\n";
}

void BadgeFixture::SetUp() {
    setenv("HOME", home_.path().c_str(), 1);
    ns::UserDefaults::resetStandardUserDefaults();
    fi::FinderSyncController::defaultController()->reset();
    toolPath_ = tool_ / "codesign";
    testing_support::writeScript(toolPath_, kFakeTool);
    setToolOutput({});
}

void BadgeFixture::TearDown() { ns::UserDefaults::resetStandardUserDefaults(); }

std::filesystem::path BadgeFixture::makeBundle(const std::string& name, const std::string& executable,
                                               std::size_t executableSize) {
    const auto bundle = apps_ / name;
    writeFile(bundle / "Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleExecutable</key>"
              "<string>" +
                  executable + "</string></dict></plist>\n");
    writeFile(bundle / "Contents/MacOS" / executable, std::string(executableSize, 'x'));
    return bundle;
}

void BadgeFixture::setToolOutput(const ToolOutput& output) {
    writeFile(tool_ / "verify.out", output.verifyStdout);
    writeFile(tool_ / "verify.err", output.verifyStderr);
    writeFile(tool_ / "entitlements.out", output.entitlementsStdout);
    writeFile(tool_ / "entitlements.err", output.entitlementsStderr);
}

ns::Ref<FinderSync> BadgeFixture::makeExtension() const { return makeExtension(toolPath_); }

ns::Ref<FinderSync> BadgeFixture::makeExtension(const std::filesystem::path& tool) const {
    return std::make_shared<FinderSync>(ns::String::withUTF8Lossy(tool.string()));
}

ns::Ref<ns::URL> BadgeFixture::urlOf(const std::filesystem::path& path) {
    return ns::URL::fileURLWithPath(ns::String::withUTF8Lossy(path.string()));
}

std::string BadgeFixture::badgeOf(const std::filesystem::path& path) {
    return ns::utf8(fi::FinderSyncController::defaultController()->badgeIdentifierForURL(urlOf(path)));
}

std::int64_t BadgeFixture::recordOf(const std::filesystem::path& bundle) const {
    const auto key = verdictKeyForApp(urlOf(bundle));
    return key ? basalt::defaultInt(key) : 0;
}

int BadgeFixture::toolRuns() const {
    std::istringstream log(readFile(tool_ / "runs.log"));
    int runs = 0;
    for (std::string line; std::getline(log, line);) ++runs;
    return runs;
}

std::vector<std::string> BadgeFixture::lastArguments() const {
    std::istringstream log(readFile(tool_ / "args.log"));
    std::vector<std::string> arguments;
    for (std::string line; std::getline(log, line);) arguments.push_back(line.substr(1, line.size() - 2));
    return arguments;
}

std::string BadgeFixture::lastWorkingFolder() const {
    std::string folder = readFile(tool_ / "cwd.log");
    if (!folder.empty() && folder.back() == '\n') folder.pop_back();
    return folder;
}

std::size_t BadgeFixture::storedEntries() const {
    return ns::UserDefaults::standardUserDefaults()->dictionaryRepresentation()->count();
}
