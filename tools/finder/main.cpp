// finder: the file-browser stand-in. It starts the Pelloray extension, shows
// folders (the ones the extension monitors, or the ones named), asks the
// extension for the badge of every item shown, and prints the items with
// their badges.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "extension/FinderSync.hpp"
#include "platform/findersync/FinderSyncController.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "tools/finder/BadgeReport.hpp"
#include "tools/finder/BadgeRequests.hpp"
#include "tools/finder/FolderListing.hpp"

namespace pelloray::finder {

namespace {

constexpr const char* kUsage =
    "usage: finder [--plain] [--all] [--extension BUNDLE] [FOLDER...]\n"
    "\n"
    "Shows each FOLDER (by default the folders the Pelloray extension monitors)\n"
    "as a file browser would: every entry of the folder and of its sub-folders,\n"
    "without entering application bundles, each with the badge the extension\n"
    "gives it: green (sandboxed), yellow (signed, not sandboxed), red (signature\n"
    "does not verify), or none.\n"
    "\n"
    "  --plain             one line per item: the badge or \"-\", a tab, the path\n"
    "  --all               also show hidden entries (names beginning with \".\")\n"
    "  --extension BUNDLE  the extension bundle to run (default: the\n"
    "                      PellorayExt.appex inside Pelloray.app beside finder)\n"
    "  -h, --help          show this help\n";

struct Options {
    bool plain = false;
    ListingOptions listing;
    std::string extensionBundle;
    std::vector<std::filesystem::path> folders;
};

std::filesystem::path executableFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

// False, after printing why, when the command line is not understood.
bool parseOptions(int argc, char** argv, Options& options, bool& helpOnly) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "-h" || argument == "--help") {
            helpOnly = true;
        } else if (argument == "--plain") {
            options.plain = true;
        } else if (argument == "--all") {
            options.listing.includeHidden = true;
        } else if (argument == "--extension") {
            if (++i == argc) {
                std::fprintf(stderr, "finder: --extension needs a bundle path\n%s", kUsage);
                return false;
            }
            options.extensionBundle = argv[i];
        } else if (argument.starts_with("-") && argument != "-") {
            std::fprintf(stderr, "finder: unknown option %s\n%s", argument.c_str(), kUsage);
            return false;
        } else {
            options.folders.emplace_back(argument);
        }
    }
    if (options.extensionBundle.empty())
        options.extensionBundle = (executableFolder() / "Pelloray.app/Contents/PlugIns/PellorayExt.appex").string();
    return true;
}

std::vector<std::filesystem::path> monitoredFolders() {
    std::vector<std::filesystem::path> folders;
    const auto urls = fi::FinderSyncController::defaultController()->directoryURLs();
    for (const auto& url : urls->members())
        if (auto path = ns::cast<ns::URL>(url)->path()) folders.emplace_back(path->UTF8String());
    std::sort(folders.begin(), folders.end());
    return folders;
}

void showProgress(std::size_t done, std::size_t total) {
    std::fprintf(stderr, "\rAsking for badges: %zu of %zu", done, total);
    std::fflush(stderr);
}

// Shows one folder; false when it could not be read at all.
bool showFolder(FinderSync& extension, const std::filesystem::path& folder, const Options& options) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        std::fprintf(stderr, "finder: %s: no such folder\n", folder.c_str());
        return false;
    }
    const auto folderURL = ns::URL::fileURLWithPath(ns::String::withFileSystemRepresentation(folder.native()));
    extension.beginObservingDirectoryAtURL(folderURL);
    const Listing listing = listFolder(folder, options.listing);
    for (const auto& problem : listing.problems) std::fprintf(stderr, "finder: %s\n", problem.c_str());

    const bool interactive = isatty(STDERR_FILENO) != 0;
    const unsigned workers = std::min(8u, std::max(2u, std::thread::hardware_concurrency()));
    const auto badged = requestBadges(
        extension, listing.items, workers, interactive ? showProgress : [](std::size_t, std::size_t) {});
    if (interactive && !listing.items.empty()) std::fprintf(stderr, "\r\033[K");
    extension.endObservingDirectoryAtURL(folderURL);

    if (options.plain)
        printPlain(stdout, badged);
    else
        printReadable(stdout, folder, badged, isatty(STDOUT_FILENO) != 0);
    return true;
}

// The whole program; its exit status.
int run(int argc, char** argv) {
    Options options;
    bool helpOnly = false;
    if (!parseOptions(argc, argv, options, helpOnly)) return 2;
    if (helpOnly) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // The extension runs in this process for now, so its bundle stands in as
    // the main bundle: its identifier names its preference store.
    const auto extensionBundle =
        ns::Bundle::bundleWithPath(ns::String::withFileSystemRepresentation(options.extensionBundle));
    if (!extensionBundle || !extensionBundle->bundleIdentifier()) {
        std::fprintf(stderr, "finder: %s is not an extension bundle\n", options.extensionBundle.c_str());
        return 1;
    }
    ns::Bundle::setMainBundle(extensionBundle);

    const auto extension = std::make_shared<FinderSync>();
    if (options.folders.empty()) options.folders = monitoredFolders();
    bool allShown = true;
    for (const auto& folder : options.folders) allShown = showFolder(*extension, folder, options) && allShown;

    ns::UserDefaults::standardUserDefaults()->synchronize();
    return allShown ? 0 : 1;
}

}  // namespace

}  // namespace pelloray::finder

int main(int argc, char** argv) { return pelloray::finder::run(argc, argv); }
