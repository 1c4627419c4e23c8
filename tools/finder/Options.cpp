// Reading finder's command line: options before, after and between the
// folders, "--name=value" or "--name value", and "--" before folders whose
// names begin with "-".
#include "tools/finder/Options.hpp"

#include <charconv>
#include <string_view>

namespace pelloray::finder {

const char* const kUsage =
    "usage: finder [OPTION...] [--] [FOLDER...]\n"
    "\n"
    "Shows each FOLDER (by default the folders the Pelloray extension monitors)\n"
    "as a file browser would: every entry of the folder and of its sub-folders,\n"
    "without entering application bundles, each with the badge the extension\n"
    "gives it: green (sandboxed), yellow (signed, not sandboxed), red (signature\n"
    "does not verify), or none.\n"
    "\n"
    "Output:\n"
    "  --plain             one line per item: the badge or \"-\", a tab, the path;\n"
    "                      \\, tab, line feed and other control characters in the\n"
    "                      path are written as \\\\, \\t, \\n, \\r, \\xHH\n"
    "  -z, --null          like --plain, but each item ends with NUL and the path\n"
    "                      is written as it is\n"
    "  --json              one JSON object per item: path, badge (or null), bundle\n"
    "  --color=WHEN        colour the readable form: auto (on a terminal, unless\n"
    "                      NO_COLOR is set or TERM is dumb), always or never\n"
    "  --explain           for each red and yellow bundle, the reason in the\n"
    "                      code-signing tool's words\n"
    "\n"
    "Choosing items:\n"
    "  --all               also show hidden entries (names beginning with \".\")\n"
    "  --badged            only items that got a badge\n"
    "  --badge COLOUR      only items with that badge: green, yellow or red\n"
    "\n"
    "Examining:\n"
    "  --recheck           forget the stored verdicts of the bundles shown, so\n"
    "                      that they are examined again\n"
    "  --jobs N            examine at most N bundles at once (default: one per\n"
    "                      usable processor)\n"
    "  --fail-on COLOUR    exit with status 3 when a bundle got a red badge\n"
    "                      (red), or a yellow or red one (yellow)\n"
    "  --extension BUNDLE  the extension bundle to run (default: the\n"
    "                      PellorayExt.appex inside Pelloray.app beside finder)\n"
    "\n"
    "  -h, --help          show this help\n"
    "  --version           show finder's version\n"
    "\n"
    "Exit status: 0 when every folder was read; 1 when a folder or an entry\n"
    "could not be read; 2 for a usage error; 3 for --fail-on; 4 when the\n"
    "extension could not be started or ended twice; 128 + the signal's number\n"
    "when a signal ended the run.\n";

namespace {

bool isBadge(std::string_view name) { return name == "green" || name == "yellow" || name == "red"; }

class Parser {
public:
    Parser(int argc, char** argv) : arguments_(argv + 1, argv + argc) {}

    ns::Result<Options> parse() {
        Options options;
        bool onlyFolders = false;
        while (index_ < arguments_.size()) {
            const std::string argument = arguments_[index_++];
            if (onlyFolders || argument == "-" || !argument.starts_with("-")) {
                options.folders.push_back(argument);
                continue;
            }
            if (argument == "--") {
                onlyFolders = true;
                continue;
            }
            if (auto understood = option(argument, options); !understood) return understood.failure();
        }
        return options;
    }

private:
    ns::Result<void> option(const std::string& argument, Options& options) {
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        std::optional<std::string> inlineValue;
        if (equals != std::string::npos && name.starts_with("--")) inlineValue = argument.substr(equals + 1);

        if (const auto flag = flagOf(name, options)) {
            if (inlineValue) return ns::fail(name + " takes no value");
            *flag = true;
            return {};
        }
        if (name == "--plain" || name == "-z" || name == "--null" || name == "--json") {
            if (inlineValue) return ns::fail(name + " takes no value");
            options.form = name == "--plain"  ? OutputForm::Plain
                           : name == "--json" ? OutputForm::JSON
                                              : OutputForm::Null;
            return {};
        }
        if (name != "--color" && name != "--badge" && name != "--fail-on" && name != "--jobs" && name != "--extension")
            return ns::fail("unknown option " + name);
        if (!inlineValue && index_ == arguments_.size()) return ns::fail(name + " needs a value");
        const std::string value = inlineValue ? *inlineValue : arguments_[index_++];
        return valued(name, value, options);
    }

    static bool* flagOf(const std::string& name, Options& options) {
        if (name == "-h" || name == "--help") return &options.help;
        if (name == "--version") return &options.version;
        if (name == "--all") return &options.includeHidden;
        if (name == "--badged") return &options.badgedOnly;
        if (name == "--explain") return &options.explain;
        if (name == "--recheck") return &options.recheck;
        return nullptr;
    }

    static ns::Result<void> valued(const std::string& name, const std::string& value, Options& options) {
        if (name == "--color") {
            if (value == "auto")
                options.colour = ColourChoice::Auto;
            else if (value == "always")
                options.colour = ColourChoice::Always;
            else if (value == "never")
                options.colour = ColourChoice::Never;
            else
                return ns::fail("--color takes auto, always or never, not " + value);
        } else if (name == "--badge") {
            if (!isBadge(value)) return ns::fail("--badge takes green, yellow or red, not " + value);
            options.badge = value;
        } else if (name == "--fail-on") {
            if (value != "red" && value != "yellow") return ns::fail("--fail-on takes red or yellow, not " + value);
            options.failOn = value;
        } else if (name == "--jobs") {
            unsigned jobs = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
            if (error != std::errc() || end != value.data() + value.size() || jobs == 0)
                return ns::fail("--jobs takes a whole number of 1 or more, not " + value);
            options.jobs = jobs;
        } else {
            options.extensionBundle = value;
        }
        return {};
    }

    std::vector<std::string> arguments_;
    std::size_t index_ = 0;
};

}  // namespace

ns::Result<Options> parseOptions(int argc, char** argv) { return Parser(argc, argv).parse(); }

}  // namespace pelloray::finder
