// The codesign command line: how its forms and options are parsed, what the
// idioms of scripts and guides print and exit with, and which stream each
// answer goes to.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Fixtures.hpp"
#include "platform/codesign/CodeDirectory.hpp"
#include "platform/codesign/CodesignTool.hpp"
#include "platform/codesign/CommandLine.hpp"
#include "platform/codesign/Requirement.hpp"

using namespace ns::codesign;
using fixtures::ProgramRun;
using fixtures::runTool;
using fixtures::TemporaryFolder;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

namespace {

// Replaces every "{B}" in text with the bundle's path.
std::string withPath(std::string text, const std::string& bundle) {
    for (auto at = text.find("{B}"); at != std::string::npos; at = text.find("{B}", at + bundle.size())) {
        text.replace(at, 3, bundle);
    }
    return text;
}

// A signed bundle with sandbox entitlements, and where to put more files.
struct SignedBundle {
    TemporaryFolder folder;
    std::string path;

    explicit SignedBundle(const fixtures::BundleShape& shape = {}) {
        path = fixtures::makeBundle(folder, shape);
        fixtures::writeFile(folder / "e.plist", fixtures::entitlementsPlist(true));
        const ProgramRun signing = runTool({"--sign", "-", "--entitlements", folder / "e.plist", path});
        EXPECT_EQ(signing.status, exit_status::kSuccess) << signing.errors;
    }
};

}  // namespace

TEST(CommandLine, ParsesTheFormsAndOptionsScriptsUse) {
    struct Case {
        std::vector<std::string> arguments;
        CommandMode mode;
        int verbosity;
    };
    const Case cases[] = {
        {{"--verify", "--deep", "--strict", "--verbose=2", "X.app"}, CommandMode::Verify, 2},
        {{"-vvvv", "X.app"}, CommandMode::Verify, 3},  // the first -v is --verify
        {{"-v", "-v", "X.app"}, CommandMode::Verify, 1},
        {{"--verify", "-v", "X.app"}, CommandMode::Verify, 1},
        {{"-dvvv", "X.app"}, CommandMode::Display, 3},
        {{"-v", "-d", "X.app"}, CommandMode::Display, 1},  // a -v before -d only says more
        {{"-d", "--verbose", "--verbose", "X.app"}, CommandMode::Display, 2},
        {{"-fs", "-", "-v", "X.app"}, CommandMode::Sign, 1},
        {{"--remove-signature", "X.app"}, CommandMode::RemoveSignature, 0},
        {{"--help"}, CommandMode::Help, 0},
    };
    for (const auto& each : cases) {
        const auto line = parseCommandLine(each.arguments);
        ASSERT_TRUE(line) << ::testing::PrintToString(each.arguments) << ": " << fixtures::reasonOf(line);
        EXPECT_EQ(line->mode, each.mode) << ::testing::PrintToString(each.arguments);
        EXPECT_EQ(line->verbosity, each.verbosity) << ::testing::PrintToString(each.arguments);
    }

    const auto verify =
        parseCommandLine({"--verify", "--deep", "--strict=symlinks", "-R=anchor apple", "-R", "req.txt",
                          "--test-requirement=identifier x", "-a", "arm64", "--all-architectures", "A.app", "B.app"});
    ASSERT_TRUE(verify) << fixtures::reasonOf(verify);
    EXPECT_TRUE(verify->deep);
    EXPECT_TRUE(verify->strict);
    EXPECT_EQ(verify->testRequirements, (std::vector<std::string>{"=anchor apple", "req.txt", "identifier x"}));
    EXPECT_EQ(verify->architecture, "arm64");
    EXPECT_TRUE(verify->allArchitectures);
    EXPECT_EQ(verify->paths, (std::vector<std::string>{"A.app", "B.app"}));

    const auto display = parseCommandLine({"-dr-", "--entitlements", ":-", "--architecture=x86_64", "X"});
    ASSERT_TRUE(display);
    EXPECT_EQ(display->requirements, "-");
    EXPECT_EQ(display->entitlements, ":-");
    EXPECT_EQ(display->architecture, "x86_64");

    const auto sign = parseCommandLine({"-fs", "-", "--deep", "--timestamp=none", "-o", "runtime,library", "-i",
                                        "com.example.x", "--entitlements=e.plist", "-r=designated => always", "X"});
    ASSERT_TRUE(sign) << fixtures::reasonOf(sign);
    EXPECT_EQ(sign->identity, "-");
    EXPECT_TRUE(sign->force);
    EXPECT_TRUE(sign->deep);
    EXPECT_EQ(sign->timestamp, "none");
    EXPECT_EQ(sign->signingFlags, directory::kFlagRuntime | 0x2000u);
    EXPECT_EQ(sign->identifier, "com.example.x");
    EXPECT_EQ(sign->entitlements, "e.plist");
    EXPECT_EQ(sign->requirements, "=designated => always");

    EXPECT_EQ(parseCommandLine({"--verify", "--", "-odd-name"})->paths, std::vector<std::string>{"-odd-name"});
}

TEST(CommandLine, AnythingElseIsAUsageError) {
    struct Case {
        std::vector<std::string> arguments;
        const char* complaint;
    };
    const Case cases[] = {
        {{}, "no operation given"},
        {{"x.app"}, "no operation given"},
        {{"-f", "x.app"}, "no operation given"},
        {{"--verify"}, "no path given"},
        {{"--verify", "-d", "x.app"}, "only one of"},
        {{"--sign"}, "option --sign requires an argument"},
        {{"--frobnicate", "x.app"}, "unrecognized option `--frobnicate'"},
        {{"-Z", "x.app"}, "invalid option -- Z"},
        {{"-d", "--entitlements"}, "requires an argument"},
        {{"--deep=yes", "--verify", "x.app"}, "doesn't allow an argument"},
        {{"--verbose=lots", "--verify", "x.app"}, "--verbose takes a number"},
        {{"--sign", "-", "-o", "turbo", "x.app"}, "unrecognized signing option turbo"},
        {{"-d", "-R=always", "x.app"}, "-R (--test-requirement) is for verifying"},
        {{"-v", "-R=identifier (", "x.app"}, "expected an identifier"},
        {{"-v", "-R", "/nonexistent/requirement", "x.app"}, "cannot read the requirement"},
        {{"-v", "-a", "pdp11", "x.app"}, "unknown architecture pdp11"},
    };
    for (const auto& each : cases) {
        const ProgramRun result = runTool(each.arguments);
        EXPECT_EQ(result.status, exit_status::kUsage) << ::testing::PrintToString(each.arguments);
        EXPECT_THAT(result.errors, HasSubstr(each.complaint)) << ::testing::PrintToString(each.arguments);
        EXPECT_THAT(result.errors, HasSubstr("Usage: codesign -s identity"));
        EXPECT_TRUE(result.output.empty());
    }
    const ProgramRun help = runTool({"--help"});
    EXPECT_EQ(help.status, exit_status::kSuccess);
    EXPECT_THAT(help.output, HasSubstr("--entitlements :-"));
    EXPECT_THAT(help.output, HasSubstr("--remove-signature"));
}

TEST(CommandLine, VerifyIdiomsAnswerAsThePlatformDoes) {
    SignedBundle bundle;
    fixtures::writeFile(bundle.folder / "designated.txt", "identifier \"com.example.sample\"");
    RequirementExpression appleAnchor;
    appleAnchor.op = RequirementOp::AppleGenericAnchor;
    fixtures::writeBytes(bundle.folder / "compiled.req", encodeRequirement(appleAnchor));
    const std::string valid = "{B}: valid on disk\n{B}: satisfies its Designated Requirement\n";
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string errors;
    };
    const Case cases[] = {
        {{"--verify", "--deep", "--strict", "--verbose=2", "{B}"}, exit_status::kSuccess, valid},
        {{"-vvvv", "{B}"}, exit_status::kSuccess, valid},
        {{"--verify", "-v", "{B}"}, exit_status::kSuccess, valid},
        {{"-v", "{B}"}, exit_status::kSuccess, ""},
        {{"--verify", "{B}"}, exit_status::kSuccess, ""},
        {{"-vv", "-R=identifier com.example.sample", "{B}"},
         exit_status::kSuccess,
         valid + "{B}: explicit requirement satisfied\n"},
        {{"-vv", "-R", bundle.folder / "designated.txt", "{B}"},
         exit_status::kSuccess,
         valid + "{B}: explicit requirement satisfied\n"},
        {{"-vv", "-R=identifier com.example.other", "{B}"},
         exit_status::kRequirementFailed,
         valid + "test-requirement: code failed to satisfy specified code requirement(s)\n"},
        {{"-v", "-R", bundle.folder / "compiled.req", "{B}"},  // ad-hoc code has no Apple anchor
         exit_status::kRequirementFailed,
         "test-requirement: code failed to satisfy specified code requirement(s)\n"},
        {{"-vv", "-a", "x86_64", "{B}"}, exit_status::kSuccess, valid},
        {{"-vv", "-a", "arm64", "{B}"},
         exit_status::kFailure,
         "{B}: the code has no slice of the architecture asked for\n"},
        {{"-vv", "{B}", "{B}/Contents/MacOS/Sample"},
         exit_status::kSuccess,
         valid + "{B}/Contents/MacOS/Sample: valid on disk\n{B}/Contents/MacOS/Sample: satisfies its Designated "
                 "Requirement\n"},
        {{"-vv", "{B}/Contents/Resources"},
         exit_status::kFailure,
         "{B}/Contents/Resources: bundle format unrecognized, invalid, or unsuitable\n"},
        {{"-vv", "{B}/nothing"}, exit_status::kFailure, "{B}/nothing: No such file or directory\n"},
    };
    for (const auto& each : cases) {
        std::vector<std::string> arguments;
        for (const auto& argument : each.arguments) {
            arguments.push_back(withPath(argument, bundle.path));
        }
        const ProgramRun result = runTool(arguments);
        EXPECT_EQ(result.status, each.status) << ::testing::PrintToString(arguments) << result.errors;
        EXPECT_EQ(result.errors, withPath(each.errors, bundle.path)) << ::testing::PrintToString(arguments);
        EXPECT_TRUE(result.output.empty());
    }
}

TEST(CommandLine, VerifyNamesWhatIsWrong) {
    SignedBundle bundle;
    fixtures::changeByte(bundle.path + "/Contents/Resources/Readme.txt", 0);
    fixtures::writeFile(bundle.path + "/Contents/Resources/New.txt", "new");
    const ProgramRun modified = runTool({"--verify", "-v", bundle.path});
    EXPECT_EQ(modified.status, exit_status::kFailure);
    EXPECT_EQ(modified.errors, withPath("{B}: a sealed resource is missing or invalid\n"
                                        "file added: {B}/Contents/Resources/New.txt\n"
                                        "file modified: {B}/Contents/Resources/Readme.txt\n",
                                        bundle.path));

    const std::string tool = bundle.folder / "tool";
    fixtures::writeTinyExecutable(tool);
    EXPECT_EQ(runTool({"--verify", "-v", tool}).errors, tool + ": code object is not signed at all\n");
    ASSERT_EQ(runTool({"-s", "-", tool}).status, exit_status::kSuccess);
    fixtures::changeByte(tool, 0x801);
    const ProgramRun changed = runTool({"--verify", "-vvvv", tool});
    EXPECT_EQ(changed.status, exit_status::kFailure);
    EXPECT_EQ(changed.errors, tool +
                                  ": invalid signature (code or signature have been modified)\n"
                                  "Detail: a code page does not match its hash\n");
}

TEST(CommandLine, DisplayPrintsTheExecutableThenWhatWasAskedFor) {
    SignedBundle bundle;
    const std::string executable = "Executable=" + bundle.path + "/Contents/MacOS/Sample\n";
    const ProgramRun entitlements = runTool({"-d", "--entitlements", ":-", bundle.path});
    EXPECT_EQ(entitlements.status, exit_status::kSuccess);
    EXPECT_EQ(entitlements.errors, executable);
    EXPECT_EQ(entitlements.output, fixtures::entitlementsPlist(true));
    EXPECT_EQ(runTool({"-d", "--entitlements", "-", "--xml", bundle.path}).output, fixtures::entitlementsPlist(true));
    // Without the ':' the blob itself, header and all.
    EXPECT_THAT(runTool({"-d", "--entitlements", "-", bundle.path}).output, StartsWith("\xfa\xde\x71\x71"));

    // Ad-hoc code without requirements of its own is designated by its hash.
    const ProgramRun requirements = runTool({"-d", "-r-", bundle.path});
    EXPECT_EQ(requirements.errors, executable);
    EXPECT_THAT(requirements.output, MatchesRegex("# designated => cdhash H\"[0-9a-f]{40}\"\n"));

    const std::string tool = bundle.folder / "tool";
    fixtures::writeTinyExecutable(tool);
    ASSERT_EQ(runTool({"-s", "-", "-r=designated => identifier tool and anchor apple generic", tool}).status, 0);
    EXPECT_EQ(runTool({"-d", "-r-", tool}).output, "designated => identifier tool and anchor apple generic\n");
    EXPECT_TRUE(runTool({"-d", "--entitlements", ":-", tool}).output.empty());  // signed without entitlements
    const ProgramRun notSigned = runTool({"-d", "--entitlements", ":-", bundle.folder / "e.plist"});
    EXPECT_EQ(notSigned.status, exit_status::kFailure);
    EXPECT_EQ(notSigned.errors, (bundle.folder / "e.plist").string() + ": code object is not signed at all\n");
}

TEST(CommandLine, SigningReportsInTheDisplaysWords) {
    TemporaryFolder folder;
    fixtures::BundleShape shape;
    shape.universal = true;
    const std::string bundle = fixtures::makeBundle(folder, shape);
    EXPECT_EQ(runTool({"-s", "-", "-v", "--timestamp=none", bundle}).errors,
              bundle + ": signed app bundle with Mach-O universal (x86_64 arm64) [com.example.sample]\n");
    EXPECT_THAT(runTool({"-dv", bundle}).errors,
                HasSubstr("\nFormat=app bundle with Mach-O universal (x86_64 arm64)\n"));
    const ProgramRun again = runTool({"-s", "-", bundle});
    EXPECT_EQ(again.status, exit_status::kFailure);
    EXPECT_EQ(again.errors, bundle + ": is already signed\n");
    const ProgramRun forced = runTool({"--sign", "-", "--force", "-i", "com.example.renamed", "-v", bundle});
    EXPECT_EQ(forced.status, exit_status::kSuccess);
    EXPECT_EQ(forced.errors, bundle + ": replacing existing signature\n" + bundle +
                                 ": signed app bundle with Mach-O universal (x86_64 arm64) [com.example.renamed]\n");
    fixtures::writeFile(folder / "broken.plist", "<plist><dict>");
    const ProgramRun broken = runTool({"--sign", "-", "-f", "--entitlements", folder / "broken.plist", bundle});
    EXPECT_EQ(broken.status, exit_status::kFailure);
    EXPECT_EQ(broken.errors,
              bundle + ": cannot read entitlement data from " + (folder / "broken.plist").string() + "\n");
    const ProgramRun identity = runTool({"--sign", "Developer ID Application: Someone (TEAM123456)", bundle});
    EXPECT_EQ(identity.status, exit_status::kFailure);
    EXPECT_THAT(identity.errors, HasSubstr("no identity found"));
}

TEST(CodesignProgram, SpeaksOnTheRightStreamsWithTheRightStatus) {
    TemporaryFolder folder;
    fixtures::BundleShape shape;
    shape.name = "With Space ü";
    const std::string bundle = fixtures::makeBundle(folder, shape);
    fixtures::writeFile(folder / "e.plist", fixtures::entitlementsPlist(true));
    const auto signing = fixtures::runCodesignProgram({"--sign", "-", "--entitlements", folder / "e.plist", bundle});
    ASSERT_EQ(signing.status, 0) << signing.errors;
    const auto verified = fixtures::runCodesignProgram({"--verify", "-v", bundle});
    EXPECT_EQ(verified.status, 0);
    EXPECT_EQ(verified.errors, bundle + ": valid on disk\n" + bundle + ": satisfies its Designated Requirement\n");
    const auto shown = fixtures::runCodesignProgram({"-d", "--entitlements", ":-", bundle});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.output, fixtures::entitlementsPlist(true));
    EXPECT_THAT(shown.errors, StartsWith("Executable="));
    const auto unsatisfied = fixtures::runCodesignProgram({"-v", "-R=identifier other", bundle});
    EXPECT_EQ(unsatisfied.status, exit_status::kRequirementFailed);
    EXPECT_EQ(fixtures::runCodesignProgram({"--bogus"}).status, exit_status::kUsage);
    const auto maker = fixtures::runProgram(MAKE_MACHO_PROGRAM, {"--help"});
    EXPECT_EQ(maker.status, 0);
    EXPECT_THAT(maker.output, HasSubstr("Usage: make-macho"));
}
