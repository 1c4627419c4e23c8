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
#include "support/XMLText.hpp"

using testing_support::readFile;
using testing_support::writeFile;

namespace {

// Logs each run, its arguments (one per line, bracketed) and its working
// folder, then prints the chosen output on the chosen streams. Outputs are
// kept in pieces cut at the bundle-path marker; the path the tool was given
// (its last argument) is printed between them.
constexpr const char* kFakeTool = R"SH(here="$(dirname "$0")"
echo run >> "$here/runs.log"
: > "$here/args.log"
for argument in "$@"; do printf '[%s]\n' "$argument" >> "$here/args.log"; done
pwd > "$here/cwd.log"
for path; do :; done
emit() {
  i=0
  while [ -e "$1.$i" ]; do
    if [ $i -gt 0 ]; then printf '%s' "$path"; fi
    cat "$1.$i"
    i=$((i + 1))
  done
}
case "$1" in
  --verify) probe=verify ;;
  -d) probe=entitlements ;;
esac
emit "$here/$probe.err" >&2
emit "$here/$probe.out"
if [ -s "$here/$probe.flood" ]; then head -c "$(cat "$here/$probe.flood")" /dev/zero; fi
if [ -e "$here/$probe.killed" ]; then kill -KILL $$; fi
)SH";

// Writes text as the pieces the fake tool prints with the path between.
void writePieces(const std::filesystem::path& stem, const std::string& text) {
    int stale = 0;
    while (std::filesystem::remove(stem.string() + "." + std::to_string(stale))) ++stale;
    const std::string_view marker = kBundlePath;
    std::size_t from = 0;
    for (int i = 0;; ++i) {
        const auto at = text.find(marker, from);
        writeFile(stem.string() + "." + std::to_string(i), text.substr(from, at - from));
        if (at == std::string::npos) return;
        from = at + marker.size();
    }
}

void writeFlag(const std::filesystem::path& path, bool on) {
    if (on)
        writeFile(path, "");
    else
        std::filesystem::remove(path);
}

}  // namespace

std::string verifiedOutput() {
    return std::string(kBundlePath) + ": valid on disk\n" + kBundlePath + ": satisfies its Designated Requirement\n";
}

std::string executableLine(const std::string& executable) {
    return "Executable=" + std::string(kBundlePath) + "/Contents/MacOS/" + executable + "\n";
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
    auto bundle = apps_ / name;
    writeFile(bundle / "Contents/Info.plist",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleExecutable</key>"
              "<string>" +
                  testing_support::xmlEscaped(executable) + "</string></dict></plist>\n");
    writeFile(bundle / "Contents/MacOS" / executable, std::string(executableSize, 'x'));
    return bundle;
}

void BadgeFixture::setToolOutput(const ToolOutput& output) {
    writePieces(tool_ / "verify.out", output.verifyStdout);
    writePieces(tool_ / "verify.err", output.verifyStderr);
    writePieces(tool_ / "entitlements.out", output.entitlementsStdout);
    writePieces(tool_ / "entitlements.err", output.entitlementsStderr);
    writeFile(tool_ / "verify.flood", output.verifyFloodBytes ? std::to_string(output.verifyFloodBytes) : "");
    writeFlag(tool_ / "verify.killed", output.verifyKilled);
    writeFlag(tool_ / "entitlements.killed", output.entitlementsKilled);
}

ns::Ref<pelloray::FinderSync> BadgeFixture::makeExtension() const { return makeExtension(toolPath_); }

ns::Ref<pelloray::FinderSync> BadgeFixture::makeExtension(const std::filesystem::path& tool) const {
    return std::make_shared<pelloray::FinderSync>(ns::String::withUTF8Lossy(tool.string()));
}

ns::Ref<ns::URL> BadgeFixture::urlOf(const std::filesystem::path& path) {
    return ns::URL::fileURLWithPath(ns::String::withUTF8Lossy(path.string()));
}

std::string BadgeFixture::badgeOf(const std::filesystem::path& path) {
    return ns::utf8(fi::FinderSyncController::defaultController()->badgeIdentifierForURL(urlOf(path)));
}

std::int64_t BadgeFixture::recordOf(const std::filesystem::path& bundle) const {
    const auto key = pelloray::bundleVersionOf(urlOf(bundle)).key;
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
