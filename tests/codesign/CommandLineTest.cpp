// The codesign command line: its forms, its usage errors, and what each form
// prints where, in the original tool's shape.
#include <sstream>

#include <gtest/gtest.h>

#include "Fixtures.hpp"
#include "platform/codesign/CommandLine.hpp"

using namespace ns::codesign;
using fixtures::TemporaryFolder;

namespace {

struct ToolRun {
    int status;
    std::string output;
    std::string errors;
};

ToolRun run(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = runCodesign(arguments, out, err);
    return {status, out.str(), err.str()};
}

}  // namespace

TEST(CommandLine, ParsesTheThreeForms) {
    const auto verify = parseCommandLine({"--verify", "-vv", "A.app", "B.app"});
    EXPECT_EQ(verify.mode, CommandMode::Verify);
    EXPECT_EQ(verify.verbosity, 2);
    EXPECT_EQ(verify.paths, (std::vector<std::string>{"A.app", "B.app"}));

    const auto display = parseCommandLine({"-d", "--entitlements", ":-", "/Applications/Calculator.app"});
    EXPECT_EQ(display.mode, CommandMode::Display);
    EXPECT_EQ(display.entitlements, ":-");
    EXPECT_TRUE(display.error.empty());

    const auto sign =
        parseCommandLine({"-fs", "-", "--entitlements=e.plist", "-i", "com.example.x", "-o", "runtime", "X.app"});
    EXPECT_EQ(sign.mode, CommandMode::Sign);
    EXPECT_EQ(sign.identity, "-");
    EXPECT_TRUE(sign.force);
    EXPECT_TRUE(sign.hardenedRuntime);
    EXPECT_EQ(sign.identifier, "com.example.x");
    EXPECT_EQ(sign.entitlements, "e.plist");

    EXPECT_EQ(parseCommandLine({"--verbose=3", "--verify", "--", "-odd-name"}).paths,
              std::vector<std::string>{"-odd-name"});
    EXPECT_EQ(parseCommandLine({"--verbose=3", "--verify", "x"}).verbosity, 3);
    // -v alone is the verify form; the ones after it say more.
    const auto shortVerify = parseCommandLine({"-vv", "x"});
    EXPECT_EQ(shortVerify.mode, CommandMode::Verify);
    EXPECT_EQ(shortVerify.verbosity, 1);
    EXPECT_EQ(parseCommandLine({"-dvv", "x"}).verbosity, 2);
}

TEST(CommandLine, AnythingElseIsAUsageError) {
    const std::vector<std::vector<std::string>> unusable = {
        {},
        {"x.app"},
        {"-f", "x.app"},
        {"--verify"},
        {"--verify", "-d", "x.app"},
        {"--sign", "Developer ID Application: Someone", "x.app"},
        {"--sign"},
        {"--frobnicate", "x.app"},
        {"-d", "--entitlements"},
        {"--sign", "-", "-o", "library", "x.app"},
    };
    for (const auto& arguments : unusable) {
        const ToolRun result = run(arguments);
        EXPECT_EQ(result.status, exit_status::kUsage) << ::testing::PrintToString(arguments);
        EXPECT_NE(result.errors.find("Usage: codesign"), std::string::npos);
        EXPECT_TRUE(result.output.empty());
    }
    const ToolRun help = run({"--help"});
    EXPECT_EQ(help.status, exit_status::kSuccess);
    EXPECT_NE(help.output.find("--entitlements :-"), std::string::npos);
}

TEST(CommandLine, VerifyReportsInTheOriginalShape) {
    TemporaryFolder folder;
    const std::string bundle = fixtures::makeBundle(folder);
    fixtures::writeFile(folder / "e.plist", fixtures::entitlementsPlist(true));
    const ToolRun signing = run({"--sign", "-", "--entitlements", folder / "e.plist", bundle});
    ASSERT_EQ(signing.status, 0) << signing.errors;

    const ToolRun valid = run({"--verify", "-v", bundle});
    EXPECT_EQ(valid.status, 0);
    EXPECT_EQ(valid.errors, bundle + ": valid on disk\n" + bundle + ": satisfies its Designated Requirement\n");
    EXPECT_TRUE(valid.output.empty());
    EXPECT_EQ(run({"--verify", bundle}).errors, "");  // quiet without -v

    fixtures::changeByte(bundle + "/Contents/Resources/Readme.txt", 0);
    fixtures::writeFile(bundle + "/Contents/Resources/New.txt", "new");
    const ToolRun modified = run({"--verify", "-v", bundle});
    EXPECT_EQ(modified.status, exit_status::kFailure);
    EXPECT_EQ(modified.errors, bundle + ": a sealed resource is missing or invalid\n" + "file added: " + bundle +
                                   "/Contents/Resources/New.txt\n" + "file modified: " + bundle +
                                   "/Contents/Resources/Readme.txt\n");

    const std::string unsignedTool = folder / "unsigned";
    fixtures::writeTinyExecutable(unsignedTool);
    const ToolRun notSigned = run({"--verify", "-v", unsignedTool});
    EXPECT_EQ(notSigned.status, exit_status::kFailure);
    EXPECT_EQ(notSigned.errors, unsignedTool + ": code object is not signed at all\n");

    ASSERT_EQ(run({"-s", "-", unsignedTool}).status, 0);
    fixtures::changeByte(unsignedTool, 0x801);
    EXPECT_EQ(run({"--verify", "-v", unsignedTool}).errors,
              unsignedTool + ": invalid signature (code or signature have been modified)\n");
}

TEST(CommandLine, DisplayPrintsTheExecutableThenTheEntitlements) {
    TemporaryFolder folder;
    const std::string bundle = fixtures::makeBundle(folder);
    fixtures::writeFile(folder / "e.plist", fixtures::entitlementsPlist(false));
    ASSERT_EQ(run({"--sign", "-", "--entitlements", folder / "e.plist", bundle}).status, 0);
    const ToolRun shown = run({"-d", "--entitlements", ":-", bundle});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.errors, "Executable=" + bundle + "/Contents/MacOS/Sample\n");
    EXPECT_EQ(shown.output, fixtures::entitlementsPlist(false));

    const std::string tool = folder / "tool";
    fixtures::writeTinyExecutable(tool);
    const ToolRun unsignedShown = run({"-d", "--entitlements", ":-", tool});
    EXPECT_EQ(unsignedShown.status, exit_status::kFailure);
    EXPECT_EQ(unsignedShown.errors, tool + ": code object is not signed at all\n");
    EXPECT_TRUE(unsignedShown.output.empty());

    ASSERT_EQ(run({"--sign", "-", tool}).status, 0);
    const ToolRun none = run({"-d", "--entitlements", ":-", tool});
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(none.output.empty());  // signed without entitlements: nothing on standard output

    const ToolRun summary = run({"-dv", tool});
    EXPECT_EQ(summary.errors, "Executable=" + tool +
                                  "\nIdentifier=tool\nFormat=Mach-O thin (x86_64)\n"
                                  "CodeDirectory v=20400 size=221 flags=0x2(adhoc) hashes=2+2 location=embedded\n"
                                  "Signature=adhoc\nTeamIdentifier=not set\n");
}

TEST(CommandLine, SigningReportsRefusalsAndReplacements) {
    TemporaryFolder folder;
    const std::string tool = folder / "tool";
    fixtures::writeTinyExecutable(tool);
    EXPECT_EQ(run({"--sign", "-", tool}).status, 0);
    const ToolRun again = run({"--sign", "-", tool});
    EXPECT_EQ(again.status, exit_status::kFailure);
    EXPECT_EQ(again.errors, tool + ": is already signed\n");
    const ToolRun forced = run({"--sign", "-", "--force", "-v", tool});
    EXPECT_EQ(forced.status, 0);
    EXPECT_EQ(forced.errors,
              tool + ": replacing existing signature\n" + tool + ": signed Mach-O thin (x86_64) [tool]\n");
    fixtures::writeFile(folder / "broken.plist", "<plist><dict>");
    fixtures::writeFile(folder / "text", "just text");
    EXPECT_EQ(run({"--sign", "-", "-f", "--entitlements", folder / "broken.plist", tool}).status,
              exit_status::kFailure);
    EXPECT_EQ(run({"--sign", "-", folder / "text"}).errors,
              (folder / "text").string() + ": code object is not a Mach-O file\n");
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
    EXPECT_NE(verified.errors.find("satisfies its Designated Requirement"), std::string::npos);
    const auto shown = fixtures::runCodesignProgram({"-d", "--entitlements", ":-", bundle});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.output.rfind("<?xml", 0), 0u);
    EXPECT_EQ(shown.errors.rfind("Executable=", 0), 0u);
    const auto help = fixtures::runCodesignProgram({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: codesign"), std::string::npos);
    EXPECT_EQ(fixtures::runCodesignProgram({"--bogus"}).status, exit_status::kUsage);
    const auto maker = fixtures::runProgram(MAKE_MACHO_PROGRAM, {"--help"});
    EXPECT_EQ(maker.status, 0);
    EXPECT_NE(maker.output.find("Usage: make-macho"), std::string::npos);
}
