// Parsing and running codesign command lines.
#include "platform/codesign/CommandLine.hpp"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/codesign/BundleLayout.hpp"
#include "platform/codesign/CodeDirectory.hpp"
#include "platform/codesign/Display.hpp"
#include "platform/codesign/Signer.hpp"
#include "platform/codesign/Verifier.hpp"

namespace ns::codesign {

namespace {

constexpr const char* kUsageText =
    "Usage: codesign --verify [-v...] PATH...   (or: codesign -v[v...] PATH...)\n"
    "       codesign -d [-v] [--entitlements :-] PATH...\n"
    "       codesign --sign - [--entitlements FILE] [--identifier ID] [--force] [-o runtime] PATH...\n";

constexpr const char* kHelpText =
    "Verifies, shows and signs the code signatures of Mach-O files and bundles.\n"
    "\n"
    "  --verify               check that each PATH's signature is valid on disk and that the code\n"
    "                         satisfies its designated requirement (-v alone means --verify)\n"
    "  -d, --display          show each PATH's main executable (on standard error)\n"
    "  --entitlements :-      with -d: print the signed entitlements property list on standard output\n"
    "  --entitlements FILE    with --sign: sign with the entitlements in the property list FILE\n"
    "  -s, --sign -           sign each PATH ad hoc (no identity)\n"
    "  -i, --identifier ID    with --sign: the signing identifier (default: the bundle identifier,\n"
    "                         or the file name)\n"
    "  -f, --force            with --sign: replace an existing signature\n"
    "  -o, --options runtime  with --sign: mark the code for the hardened runtime\n"
    "  -v, --verbose[=N]      say more (repeat for more)\n"
    "  -h, --help             show this help\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 usage error, 3 designated requirement not satisfied.\n";

class Parser {
public:
    explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    CommandLine parse() {
        for (index_ = 0; index_ < arguments_.size() && line_.error.empty(); ++index_) {
            const std::string& argument = arguments_[index_];
            if (argument == "--") {
                line_.paths.insert(line_.paths.end(), arguments_.begin() + static_cast<std::ptrdiff_t>(index_ + 1),
                                   arguments_.end());
                break;
            }
            if (argument.rfind("--", 0) == 0) {
                longOption(argument.substr(2));
            } else if (argument.size() > 1 && argument[0] == '-') {
                shortOptions(argument.substr(1));
            } else {
                line_.paths.push_back(argument);
            }
        }
        checkComplete();
        return line_;
    }

private:
    void setMode(CommandMode mode) {
        if (line_.mode != CommandMode::None && line_.mode != mode && line_.mode != CommandMode::Help) {
            line_.error = "only one of --verify, -d and --sign may be given";
        }
        if (line_.mode != CommandMode::Help) {
            line_.mode = mode;
        }
    }

    std::optional<std::string> value(const std::string& option, const std::optional<std::string>& attached) {
        if (attached) {
            return attached;
        }
        if (index_ + 1 >= arguments_.size()) {
            line_.error = "option " + option + " needs a value";
            return std::nullopt;
        }
        return arguments_[++index_];
    }

    void option(const std::string& name, const std::optional<std::string>& attached, bool isLong) {
        const std::string shown = (isLong ? "--" : "-") + name;
        if (name == "verify") {
            setMode(CommandMode::Verify);
        } else if (name == "display" || name == "d") {
            setMode(CommandMode::Display);
        } else if (name == "sign" || name == "s") {
            setMode(CommandMode::Sign);
            line_.identity = value(shown, attached);
        } else if (name == "help" || name == "h") {
            line_.mode = CommandMode::Help;
        } else if (name == "verbose" || name == "v") {
            line_.verbosity = attached ? std::max(0, std::atoi(attached->c_str())) : line_.verbosity + 1;
        } else if (name == "entitlements") {
            line_.entitlements = value(shown, attached);
        } else if (name == "identifier" || name == "i") {
            line_.identifier = value(shown, attached);
        } else if (name == "force" || name == "f") {
            line_.force = true;
        } else if (name == "options" || name == "o") {
            const auto flags = value(shown, attached);
            line_.hardenedRuntime = line_.hardenedRuntime || flags == "runtime";
            if (flags && *flags != "runtime") {
                line_.error = "unsupported signing option " + *flags;
            }
        } else {
            line_.error = "unrecognized option `" + shown + "'";
        }
    }

    void longOption(const std::string& text) {
        const auto equals = text.find('=');
        option(text.substr(0, equals),
               equals == std::string::npos ? std::nullopt : std::optional(text.substr(equals + 1)), true);
    }

    // Short options may be grouped ("-dvv"); one that takes a value ends the group.
    void shortOptions(const std::string& group) {
        for (std::size_t at = 0; at < group.size() && line_.error.empty(); ++at) {
            const std::string name(1, group[at]);
            const bool takesValue = name == "s" || name == "i" || name == "o";
            if (takesValue && at + 1 < group.size()) {
                option(name, group.substr(at + 1), false);
                return;
            }
            option(name, std::nullopt, false);
        }
    }

    void checkComplete() {
        if (!line_.error.empty() || line_.mode == CommandMode::Help) {
            return;
        }
        // As with the original tool, -v alone asks for verification; only the
        // ones after the first add verbosity.
        if (line_.mode == CommandMode::None && line_.verbosity > 0) {
            line_.mode = CommandMode::Verify;
            --line_.verbosity;
        }
        if (line_.mode == CommandMode::None) {
            line_.error = "one of --verify, -d or --sign is needed";
        } else if (line_.paths.empty()) {
            line_.error = "no path given";
        } else if (line_.mode == CommandMode::Sign && line_.identity != "-") {
            line_.error = "only ad-hoc signing (--sign -) is supported";
        }
    }

    const std::vector<std::string>& arguments_;
    std::size_t index_ = 0;
    CommandLine line_;
};

std::string verdictMessage(Verdict verdict) {
    switch (verdict) {
        case Verdict::Valid: return "valid on disk";
        case Verdict::NoSuchFile: return "No such file or directory";
        case Verdict::BundleFormatUnrecognized: return "bundle format unrecognized, invalid, or unsuitable";
        case Verdict::NotSigned: return "code object is not signed at all";
        case Verdict::StrictValidationFailed: return "main executable failed strict validation";
        case Verdict::InvalidSignature: return "invalid signature (code or signature have been modified)";
        case Verdict::InvalidInfoPlist: return "invalid Info.plist (plist or signature have been modified)";
        case Verdict::ResourcesMissingFromSignature:
            return "code has no resources but signature indicates they must be present";
        case Verdict::ResourcesInvalid: return "a sealed resource is missing or invalid";
        case Verdict::CertificateNotTrusted: return "CSSMERR_TP_NOT_TRUSTED";
        case Verdict::CertificateExpired: return "CSSMERR_TP_CERT_EXPIRED";
        case Verdict::CertificateNotYetValid: return "CSSMERR_TP_CERT_NOT_VALID_YET";
        case Verdict::RequirementNotSatisfied: return "does not satisfy its designated Requirement";
    }
    return "unknown error";
}

const char* issueLabel(ResourceIssue::Kind kind) {
    switch (kind) {
        case ResourceIssue::Kind::Modified: return "file modified: ";
        case ResourceIssue::Kind::Added: return "file added: ";
        case ResourceIssue::Kind::Missing: return "file missing: ";
    }
    return "";
}

int verifyOne(const CommandLine& line, const std::string& path, std::ostream& err) {
    const VerificationResult result = verifyCode(path);
    if (result.verdict == Verdict::Valid) {
        if (line.verbosity > 0) {
            err << path << ": valid on disk\n" << path << ": satisfies its Designated Requirement\n";
        }
        return exit_status::kSuccess;
    }
    err << path << ": " << verdictMessage(result.verdict) << "\n";
    if (!result.architecture.empty()) {
        err << "In architecture: " << result.architecture << "\n";
    }
    for (const auto& issue : result.resourceIssues) {
        err << issueLabel(issue.kind) << joinPath(result.resourceFolder, issue.relativePath) << "\n";
    }
    if (line.verbosity > 3 && !result.reason.empty()) {
        err << "Detail: " << result.reason << "\n";
    }
    return result.verdict == Verdict::RequirementNotSatisfied ? exit_status::kRequirementFailed : exit_status::kFailure;
}

bool writeEntitlements(const CommandLine& line, const DisplayedCode& shown, std::ostream& out, std::ostream& err) {
    if (!line.entitlements || !shown.entitlementsXml) {
        return true;
    }
    const std::string& target = *line.entitlements;
    const bool asXml = !target.empty() && target[0] == ':';
    const std::string destination = asXml ? target.substr(1) : target;
    const std::string content = asXml ? *shown.entitlementsXml : std::string(textOf(*shown.entitlementsBlob));
    err.flush();  // the executable line comes first when both streams share a pipe
    if (destination == "-") {
        out << content;
        out.flush();
        return true;
    }
    std::ofstream file(destination, std::ios::binary | std::ios::trunc);
    file << content;
    return static_cast<bool>(file);
}

int displayOne(const CommandLine& line, const std::string& path, std::ostream& out, std::ostream& err) {
    const DisplayedCode shown = displayCode(path);
    if (shown.problem != Verdict::Valid) {
        err << path << ": " << verdictMessage(shown.problem) << "\n";
        if (!shown.architecture.empty()) {
            err << "In architecture: " << shown.architecture << "\n";
        }
        return exit_status::kFailure;
    }
    err << "Executable=" << shown.executable << "\n";
    if (line.verbosity > 0) {
        for (const auto& summaryLine : shown.summary) {
            err << summaryLine << "\n";
        }
    }
    if (!writeEntitlements(line, shown, out, err)) {
        err << path << ": cannot write the entitlements to " << *line.entitlements << "\n";
        return exit_status::kFailure;
    }
    return exit_status::kSuccess;
}

int signOne(const CommandLine& line, const std::string& path, std::ostream& err) {
    SigningOptions options;
    options.identifier = line.identifier;
    options.entitlementsPath = line.entitlements;
    options.force = line.force;
    options.flags = line.hardenedRuntime ? directory::kFlagRuntime : 0;
    const SigningOutcome outcome = signCode(path, options);
    if (!outcome.succeeded) {
        err << path << ": " << outcome.message << "\n";
        return exit_status::kFailure;
    }
    if (outcome.replacedSignature) {
        err << path << ": replacing existing signature\n";
    }
    if (line.verbosity > 0) {
        err << path << ": signed " << outcome.description << " [" << outcome.identifier << "]\n";
    }
    return exit_status::kSuccess;
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) { return Parser(arguments).parse(); }

int runCodesign(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const CommandLine line = parseCommandLine(arguments);
    if (line.mode == CommandMode::Help) {
        out << kUsageText << "\n" << kHelpText;
        return exit_status::kSuccess;
    }
    if (!line.error.empty()) {
        err << "codesign: " << line.error << "\n" << kUsageText;
        return exit_status::kUsage;
    }
    int status = exit_status::kSuccess;
    for (const auto& path : line.paths) {
        int result = exit_status::kSuccess;
        switch (line.mode) {
            case CommandMode::Verify: result = verifyOne(line, path, err); break;
            case CommandMode::Display: result = displayOne(line, path, out, err); break;
            case CommandMode::Sign: result = signOne(line, path, err); break;
            case CommandMode::None:
            case CommandMode::Help: break;
        }
        status = status == exit_status::kSuccess ? result : status;
    }
    return status;
}

}  // namespace ns::codesign
