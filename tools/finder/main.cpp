// finder: the file-browser stand-in. It starts the Pelloray extension as
// its own process, shows folders (the ones the extension monitors, or the
// ones named), asks the extension for the badge of every item shown, and
// prints the items with their badges.
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_set>

#include "platform/foundation/ShutdownSignals.hpp"
#include "platform/foundation/String.hpp"
#include "tools/finder/AbsolutePath.hpp"
#include "tools/finder/BadgeSession.hpp"
#include "tools/finder/FolderWalk.hpp"
#include "tools/finder/Options.hpp"
#include "tools/finder/Recheck.hpp"
#include "tools/finder/UnsavedVerdicts.hpp"

#ifndef PELLORAY_VERSION
#error "the build must give the project's version"
#endif

namespace pelloray::finder {

namespace {

namespace exit_status {
constexpr int kShown = 0;
constexpr int kProblem = 1;  // something could not be read or saved; the rest is shown
constexpr int kUsage = 2;
constexpr int kFailOn = 3;
constexpr int kExtensionFailed = 4;
constexpr int kSignalled = 128;  // plus the signal's number
}  // namespace exit_status

std::string defaultExtensionBundle() {
    std::error_code error;
    const auto folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
    return (folder / "Pelloray.app/Contents/PlugIns/PellorayExt.appex").string();
}

unsigned usableProcessors() {
    cpu_set_t processors;
    if (::sched_getaffinity(0, sizeof processors, &processors) != 0) return 1;
    return static_cast<unsigned>(CPU_COUNT(&processors));
}

bool wantsColour(ColourChoice choice) {
    if (choice != ColourChoice::Auto) return choice == ColourChoice::Always;
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    return ::isatty(STDOUT_FILENO) && !(noColour && *noColour) && !(term && std::string_view(term) == "dumb");
}

SessionSettings settingsOf(const Options& options) {
    SessionSettings settings;
    settings.extensionBundle = options.extensionBundle.empty() ? defaultExtensionBundle() : options.extensionBundle;
    settings.bundlesInFlight = options.jobs != 0 ? options.jobs : usableProcessors();
    settings.includeHidden = options.includeHidden;
    settings.badgedOnly = options.badgedOnly;
    settings.badge = options.badge;
    settings.failOn = options.failOn;
    settings.explain = options.explain;
    settings.stdoutIsTerminal = ::isatty(STDOUT_FILENO) != 0;
    return settings;
}

// The bundles below the folders, as the extension is asked about them.
std::unordered_set<std::u16string> bundlesIn(const std::vector<std::string>& folders, bool includeHidden) {
    std::unordered_set<std::u16string> bundles;
    for (const auto& folder : folders) {
        const std::string absolute = absolutePath(folder);
        FolderWalk walk(folder, includeHidden);
        while (const auto item = walk.next())
            if (item->isBundle)
                bundles.emplace(
                    ns::String::withFileSystemRepresentation(joinedPath(absolute, item->relativePath))->view());
    }
    return bundles;
}

class Run {
public:
    explicit Run(const Options& options)
        : options_(options),
          settings_(settingsOf(options)),
          printer_(stdout, options.form, options.form == OutputForm::Readable && wantsColour(options.colour),
                   options.explain),
          progress_(::isatty(STDERR_FILENO) != 0),
          // SIGINT, SIGTERM and SIGHUP end the run after the extension has
          // stopped.
          interruptions_(ns::blockShutdownSignals()) {}

    int operator()() {
        std::vector<std::string> folders = options_.folders;
        if (options_.recheck) {
            if (folders.empty() && !monitoredFolders(folders)) return exit_status::kExtensionFailed;
            // No extension runs meanwhile: it reads its verdicts when it starts.
            if (const auto forgotten =
                    forgetVerdicts(settings_.extensionBundle, bundlesIn(folders, settings_.includeHidden));
                !forgotten) {
                std::fprintf(stderr, "finder: %s\n", forgotten.reason().c_str());
                return exit_status::kProblem;
            }
        }
        auto session = BadgeSession::start(settings_, printer_, progress_, interruptions_);
        if (!session) return extensionFailed(session.reason());
        if (folders.empty()) folders = (*session)->monitoredFolders();
        for (const auto& folder : folders) {
            const auto shown = (*session)->show(folder);
            if (!shown) return extensionFailed(shown.reason());
            if (*shown == BadgeSession::Shown::Interrupted) {
                (*session)->abandon();
                return exit_status::kSignalled + (*session)->interruption();
            }
        }
        progress_.clear();
        const bool saved = (*session)->finish();
        if ((*session)->interruption() != 0) return exit_status::kSignalled + (*session)->interruption();
        // Verdicts that were not saved are lost: those bundles will be
        // examined again, and whoever runs finder should know.
        if (!saved)
            std::fprintf(stderr, "finder: %s\n",
                         describeUnsavedPreferences((*session)->unsavedPreferenceKeys()).c_str());
        if (std::fflush(stdout) != 0 || !printer_.written()) {
            std::fprintf(stderr, "finder: the output could not be written\n");
            return exit_status::kProblem;
        }
        if (!saved || (*session)->hadProblems()) return exit_status::kProblem;
        return (*session)->failOnMatched() ? exit_status::kFailOn : exit_status::kShown;
    }

private:
    // The extension's folders, from a run of its own.
    bool monitoredFolders(std::vector<std::string>& folders) {
        auto session = BadgeSession::start(settings_, printer_, progress_, interruptions_);
        if (!session) {
            extensionFailed(session.reason());
            return false;
        }
        folders = (*session)->monitoredFolders();
        (*session)->finish();
        return true;
    }

    static int extensionFailed(const std::string& why) {
        std::fprintf(stderr, "finder: %s\n", why.c_str());
        return exit_status::kExtensionFailed;
    }

    const Options& options_;
    SessionSettings settings_;
    ItemPrinter printer_;
    ProgressLine progress_;
    int interruptions_;
};

int run(int argc, char** argv) {
    const auto options = parseOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr, "finder: %s\nTry 'finder --help' for the options.\n", options.reason().c_str());
        return exit_status::kUsage;
    }
    if (options->help) {
        std::fputs(kUsage, stdout);
        return exit_status::kShown;
    }
    if (options->version) {
        std::printf("finder (Pelloray) %s\n", PELLORAY_VERSION);
        return exit_status::kShown;
    }
    return Run(*options)();
}

}  // namespace

}  // namespace pelloray::finder

int main(int argc, char** argv) { return pelloray::finder::run(argc, argv); }
