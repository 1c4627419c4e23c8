// Running codesign command lines.
#include "platform/codesign/CodesignTool.hpp"

#include <fstream>

#include "platform/codesign/BinaryFile.hpp"
#include "platform/codesign/BundleLayout.hpp"
#include "platform/codesign/CommandLine.hpp"
#include "platform/codesign/Display.hpp"
#include "platform/codesign/RequirementParser.hpp"
#include "platform/codesign/Signer.hpp"
#include "platform/codesign/SuperBlob.hpp"
#include "platform/codesign/Verifier.hpp"

namespace ns::codesign {

namespace {

constexpr std::uint64_t kMaximumRequirementFileSize = 1u << 20;

constexpr const char* kUsageText =
    "Usage: codesign -s identity [-fv*] [-o flags] [-r reqs] [-i ident] [--deep] path ... # sign\n"
    "       codesign -v [-v*] [--deep] [--strict] [-R=<req string>|-R <req file path>] path ... # verify\n"
    "       codesign -d [options] path ... # display contents\n"
    "       codesign --remove-signature path ... # remove signature\n"
    "       codesign --help # describe the options\n";

constexpr const char* kHelpText =
    "Verifies, shows, signs and unsigns the code signatures of Mach-O files, other files and bundles.\n"
    "\n"
    "Operations (one of):\n"
    "  -v, --verify           check that each path's signature is valid on disk and that the code\n"
    "                         satisfies its designated requirement (a -v before any other operation)\n"
    "  -d, --display          describe each path's signature on standard error (more with -v...)\n"
    "  -s, --sign -           sign each path ad hoc (no identity); files that are not Mach-O keep\n"
    "                         their signature in extended attributes (user.com.apple.cs.*)\n"
    "  --remove-signature     take each path's signature out\n"
    "\n"
    "Options:\n"
    "  -v, --verbose[=N]      say more (repeat -v, or give N)\n"
    "  --deep                 verify: nested code's failures name it (In subcomponent:)\n"
    "                         sign: sign nested code first, with the same options\n"
    "  --strict               verify: also refuse unsealed files beside the content folder, links\n"
    "                         out of the bundle, data after a signature and version 1 seals\n"
    "  -R, --test-requirement REQ\n"
    "                         verify: the code must also satisfy REQ (=text, or a file with the\n"
    "                         text or a compiled requirement); exit status 3 when it does not\n"
    "  -a, --architecture ARCH\n"
    "                         only the slice of ARCH (x86_64, arm64, arm64e, ... or a CPU number)\n"
    "  --all-architectures    verify every slice (the default); display every slice\n"
    "  -r, --requirements DEST\n"
    "                         display: print the internal requirements (- or :- for standard output)\n"
    "                         sign: the internal requirements (=text such as \"=designated => ...\",\n"
    "                         or a file)\n"
    "  --entitlements :-      display: print the entitlements as XML on standard output (- for the\n"
    "                         blob as signed, or a file name)\n"
    "  --entitlements FILE    sign: sign with the entitlements in the property list FILE\n"
    "  --xml                  display: print the entitlements as XML\n"
    "  -i, --identifier ID    sign: the signing identifier (default: the bundle identifier, or the\n"
    "                         file name)\n"
    "  -f, --force            sign: replace an existing signature\n"
    "  -o, --options FLAGS    sign: code directory flags, comma-separated: runtime, library, kill,\n"
    "                         hard, host, expires, restrict, enforcement, linker-signed\n"
    "  --timestamp[=none|URL] sign: accepted; ad-hoc signatures carry no timestamp\n"
    "  -h, --help             show this help\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 usage error, 3 a requirement not satisfied.\n";

const char* issueLabel(ResourceIssue::Kind kind) {
    switch (kind) {
        case ResourceIssue::Kind::Modified: return "file modified: ";
        case ResourceIssue::Kind::Added: return "file added: ";
        case ResourceIssue::Kind::Missing: return "file missing: ";
    }
    return "";
}

// A requirement given to -R or -r: "=text", or a file holding the text or a
// compiled requirement (set).
Result<std::string> requirementSource(const std::string& argument, Bytes& compiled) {
    if (!argument.empty() && argument.front() == '=') {
        return argument.substr(1);
    }
    auto bytes = readWholeFile(argument, kMaximumRequirementFileSize);
    if (!bytes) {
        return fail("cannot read the requirement: " + bytes.reason());
    }
    const auto magic = ByteReader(*bytes).u32(0);
    if (magic == blob::kRequirement || magic == blob::kRequirementSet) {
        compiled = std::move(*bytes);
        return std::string();
    }
    return std::string(textOf(*bytes));
}

Result<RequirementExpression> testRequirement(const std::string& argument) {
    Bytes compiled;
    auto text = requirementSource(argument, compiled);
    if (!text) {
        return text.failure();
    }
    if (compiled.empty()) {
        return parseRequirement(*text);
    }
    auto decoded = decodeRequirement(compiled);
    if (!decoded) {
        return fail("the compiled requirement in " + argument + " is malformed: " + decoded.reason());
    }
    return std::move(decoded->expression);
}

Result<std::vector<std::pair<std::uint32_t, RequirementExpression>>> internalRequirements(const std::string& argument) {
    Bytes compiled;
    auto text = requirementSource(argument, compiled);
    if (!text) {
        return text.failure();
    }
    if (compiled.empty()) {
        return parseRequirementSet(*text);
    }
    const auto entries = readRequirementSet(compiled);
    if (!entries) {
        return fail("the compiled requirements in " + argument + " are malformed: " + entries.reason());
    }
    std::vector<std::pair<std::uint32_t, RequirementExpression>> requirements;
    for (const auto& entry : *entries) {
        auto decoded = decodeRequirement(entry.blob);
        if (!decoded) {
            return fail("the compiled requirements in " + argument + " are malformed: " + decoded.reason());
        }
        requirements.emplace_back(entry.type, std::move(decoded->expression));
    }
    return requirements;
}

// Writes what -d prints to standard output (destination "-", or ":-" for
// the text form) or to a file.
bool writeOutput(const std::string& destination, std::string_view content, std::ostream& out, std::ostream& err) {
    const std::string target = !destination.empty() && destination[0] == ':' ? destination.substr(1) : destination;
    err.flush();  // the Executable= line comes first when both streams share a pipe
    if (target == "-") {
        out << content;
        out.flush();
        return true;
    }
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file << content;
    return static_cast<bool>(file);
}

class Tool {
public:
    Tool(const CommandLine& line, std::ostream& out, std::ostream& err) : line_(line), out_(out), err_(err) {}

    // Reads what the options name before any path is touched; false after a usage error.
    bool prepare() {
        if (line_.architecture) {
            auto architecture = Architecture::named(*line_.architecture);
            if (!architecture) {
                return usageError(architecture.reason());
            }
            architecture_ = *architecture;
        }
        for (const auto& argument : line_.testRequirements) {
            auto requirement = testRequirement(argument);
            if (!requirement) {
                return usageError(argument + ": " + requirement.reason());
            }
            testRequirements_.push_back(std::move(*requirement));
        }
        if (line_.mode == CommandMode::Sign && line_.requirements) {
            auto requirements = internalRequirements(*line_.requirements);
            if (!requirements) {
                return usageError(*line_.requirements + ": " + requirements.reason());
            }
            internalRequirements_ = std::move(*requirements);
        }
        return true;
    }

    int run(const std::string& path) {
        switch (line_.mode) {
            case CommandMode::Verify: return verify(path);
            case CommandMode::Display: return display(path);
            case CommandMode::Sign: return sign(path);
            case CommandMode::RemoveSignature: return remove(path);
            case CommandMode::None:
            case CommandMode::Help: break;
        }
        return exit_status::kUsage;
    }

private:
    bool usageError(const std::string& message) {
        err_ << "codesign: " << message << "\n";
        return false;
    }

    int verify(const std::string& path) {
        VerificationOptions options;
        options.deep = line_.deep;
        options.strict = line_.strict;
        options.architecture = architecture_;
        options.explicitRequirements = testRequirements_;
        if (line_.verbosity >= 2) {
            options.onNestedCode = [this](NestedStage stage, const std::string& nested) {
                err_ << (stage == NestedStage::Prepared ? "--prepared:" : "--validated:") << nested << "\n";
            };
        }
        const VerificationResult result = verifyCode(path, options);
        if (result.verdict != Verdict::Valid) {
            return reportFailure(path, result);
        }
        if (line_.verbosity > 0) {
            err_ << path << ": valid on disk\n" << path << ": satisfies its Designated Requirement\n";
        }
        if (testRequirements_.empty()) {
            return exit_status::kSuccess;
        }
        if (!result.explicitRequirementsSatisfied) {
            err_ << "test-requirement: code failed to satisfy specified code requirement(s)\n";
            return exit_status::kRequirementFailed;
        }
        if (line_.verbosity > 0) {
            err_ << path << ": explicit requirement satisfied\n";
        }
        return exit_status::kSuccess;
    }

    int reportFailure(const std::string& path, const VerificationResult& result) {
        err_ << path << ": " << verdictMessage(result.verdict) << "\n";
        if (!result.architecture.empty()) {
            err_ << "In architecture: " << result.architecture << "\n";
        }
        if (!result.subcomponent.empty()) {
            err_ << "In subcomponent: " << result.subcomponent << "\n";
        }
        for (const auto& issue : result.resourceIssues) {
            err_ << issueLabel(issue.kind) << joinPath(result.resourceFolder, issue.relativePath) << "\n";
        }
        if (line_.verbosity > 3 && !result.reason.empty()) {
            err_ << "Detail: " << result.reason << "\n";
        }
        return result.verdict == Verdict::RequirementNotSatisfied ? exit_status::kRequirementFailed
                                                                  : exit_status::kFailure;
    }

    int display(const std::string& path) {
        DisplayOptions options;
        options.architecture = architecture_;
        options.allArchitectures = line_.allArchitectures;
        options.verbosity = line_.verbosity;
        options.requirements = line_.requirements.has_value();
        options.entitlements = line_.entitlements.has_value();
        const DisplayedCode shown = displayCode(path, options);
        if (shown.problem != Verdict::Valid) {
            err_ << path << ": " << verdictMessage(shown.problem) << "\n";
            if (!shown.architecture.empty()) {
                err_ << "In architecture: " << shown.architecture << "\n";
            }
            return exit_status::kFailure;
        }
        err_ << "Executable=" << shown.executable << "\n";
        for (const auto& image : shown.images) {
            for (const auto& each : image.lines) {
                err_ << each.text << "\n";
            }
        }
        const DisplayedImage& first = shown.images.front();
        if (line_.requirements && !writeRequirements(first, out_, err_)) {
            err_ << path << ": cannot write the requirements to " << *line_.requirements << "\n";
            return exit_status::kFailure;
        }
        if (line_.entitlements && first.entitlementsXml && !writeEntitlements(first, out_, err_)) {
            err_ << path << ": cannot write the entitlements to " << *line_.entitlements << "\n";
            return exit_status::kFailure;
        }
        return exit_status::kSuccess;
    }

    bool writeRequirements(const DisplayedImage& image, std::ostream& out, std::ostream& err) const {
        const std::string& destination = *line_.requirements;
        if (destination == "-" || (!destination.empty() && destination[0] == ':')) {
            std::string text;
            for (const auto& each : image.requirementLines) {
                text += each + "\n";
            }
            return writeOutput(destination, text, out, err);
        }
        // A file gets the requirement set as compiled.
        return !image.requirementsBlob || writeOutput(destination, textOf(*image.requirementsBlob), out, err);
    }

    bool writeEntitlements(const DisplayedImage& image, std::ostream& out, std::ostream& err) const {
        const std::string& destination = *line_.entitlements;
        const bool asXml = line_.xml || (!destination.empty() && destination[0] == ':');
        return writeOutput(destination, asXml ? *image.entitlementsXml : textOf(*image.entitlementsBlob), out, err);
    }

    int sign(const std::string& path) {
        SigningOptions options;
        options.identifier = line_.identifier;
        options.entitlementsPath = line_.entitlements;
        options.force = line_.force;
        options.deep = line_.deep;
        options.flags = line_.signingFlags;
        options.requirements = internalRequirements_;
        const auto report = signCode(path, options);
        if (!report) {
            err_ << path << ": " << report.reason() << "\n";
            return exit_status::kFailure;
        }
        if (report->replacedSignature) {
            err_ << path << ": replacing existing signature\n";
        }
        if (line_.verbosity > 0) {
            err_ << path << ": signed " << report->description << " [" << report->identifier << "]\n";
        }
        return exit_status::kSuccess;
    }

    int remove(const std::string& path) {
        if (auto removed = removeCodeSignature(path); !removed) {
            err_ << path << ": " << removed.reason() << "\n";
            return exit_status::kFailure;
        }
        return exit_status::kSuccess;
    }

    const CommandLine& line_;
    std::ostream& out_;
    std::ostream& err_;
    std::optional<Architecture> architecture_;
    std::vector<RequirementExpression> testRequirements_;
    std::vector<std::pair<std::uint32_t, RequirementExpression>> internalRequirements_;
};

}  // namespace

int runCodesign(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    const auto line = parseCommandLine(arguments);
    if (!line) {
        err << "codesign: " << line.reason() << "\n" << kUsageText;
        return exit_status::kUsage;
    }
    if (line->mode == CommandMode::Help) {
        out << kUsageText << "\n" << kHelpText;
        return exit_status::kSuccess;
    }
    if (line->mode == CommandMode::Sign && line->identity != "-") {
        err << "codesign: " << *line->identity
            << ": no identity found (only ad-hoc signing, --sign -, is available here)\n";
        return exit_status::kFailure;
    }
    Tool tool(*line, out, err);
    if (!tool.prepare()) {
        err << kUsageText;
        return exit_status::kUsage;
    }
    int status = exit_status::kSuccess;
    for (const auto& path : line->paths) {
        const int result = tool.run(path);
        status = status == exit_status::kSuccess ? result : status;
    }
    return status;
}

}  // namespace ns::codesign
