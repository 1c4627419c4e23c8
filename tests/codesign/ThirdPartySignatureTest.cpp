// Real signatures made by the platform's own tools: a universal Developer ID
// signed, hardened, timestamped tool with entitlements, and an arm64 tool
// signed ad hoc by its linker. Fetched from the npm registry at test time;
// skipped when the registry cannot be reached.
#include <ctime>

#include <gtest/gtest.h>

#include "Fixtures.hpp"
#include "ThirdPartyBinaries.hpp"
#include "platform/codesign/CmsSignature.hpp"
#include "platform/codesign/CodesignTool.hpp"
#include "platform/codesign/Display.hpp"
#include "platform/codesign/SignedImage.hpp"
#include "platform/codesign/Verifier.hpp"
#include "support/ScopedVariable.hpp"

using namespace ns::codesign;

namespace {

const fixtures::NpmBinary kSentry{"@sentry/cli-darwin@3.8.2", "package/bin/sentry-cli"};
const fixtures::NpmBinary kEsbuild{"@esbuild/darwin-arm64@0.25.0", "package/bin/esbuild"};

// The entitlements both slices of the Developer ID tool were signed with
// (the signed text ends without a line break).
const char* sentryEntitlements =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict/>\n"
    "</plist>";

// NOLINTBEGIN(bugprone-macro-parentheses): variable names what the macro declares.
#define FETCH_OR_SKIP(variable, binary)                                        \
    std::string whyNot_##variable;                                             \
    const auto variable = fixtures::fetchNpmBinary(binary, whyNot_##variable); \
    if (!variable) {                                                           \
        GTEST_SKIP() << "skipped: " << whyNot_##variable;                      \
    }
// NOLINTEND(bugprone-macro-parentheses)

// What codesign writes on standard error for the arguments, dates in UTC.
std::string displayed(const std::vector<std::string>& arguments) {
    const testing_support::ScopedVariable utc("TZ", "UTC");
    tzset();
    const auto run = fixtures::runTool(arguments);
    EXPECT_EQ(run.status, exit_status::kSuccess) << run.errors;
    return run.errors;
}

}  // namespace

TEST(ThirdPartySignature, DeveloperIdUniversalToolVerifies) {
    FETCH_OR_SKIP(path, kSentry);
    const auto result = verifyCode(*path);
    EXPECT_EQ(result.verdict, Verdict::Valid) << result.reason;
    const auto program = fixtures::runCodesignProgram({"--verify", "-v", *path});
    EXPECT_EQ(program.status, 0);
    EXPECT_EQ(program.errors, *path + ": valid on disk\n" + *path + ": satisfies its Designated Requirement\n");
}

TEST(ThirdPartySignature, DeveloperIdEntitlementsPrintAsSigned) {
    FETCH_OR_SKIP(path, kSentry);
    const auto program = fixtures::runCodesignProgram({"-d", "--entitlements", ":-", *path});
    EXPECT_EQ(program.status, 0);
    EXPECT_EQ(program.output, sentryEntitlements);
    EXPECT_EQ(program.errors, "Executable=" + *path + "\n");
}

TEST(ThirdPartySignature, DeveloperIdSignatureIsDescribedLineByLine) {
    FETCH_OR_SKIP(path, kSentry);
    EXPECT_EQ(displayed({"-dvv", "-a", "x86_64", *path}),
              "Executable=" + *path +
                  "\n"
                  "Identifier=sentry-cli-Darwin-universal\n"
                  "Format=Mach-O universal (x86_64 arm64)\n"
                  "CodeDirectory v=20500 size=116647 flags=0x10000(runtime) hashes=3634+7 location=embedded\n"
                  "Signature size=8971\n"
                  "Authority=Developer ID Application: GetSentry LLC (97JCY7859U)\n"
                  "Authority=Developer ID Certification Authority\n"
                  "Authority=Apple Root CA\n"
                  "Timestamp=Oct 22, 2026 at 10:53:36 AM\n"
                  "Info.plist=not bound\n"
                  "TeamIdentifier=97JCY7859U\n"
                  "Runtime Version=26.5.0\n"
                  "Sealed Resources=none\n"
                  "Internal requirements count=1 size=188\n");
    // Each slice has its own code directory, hence its own hash.
    EXPECT_NE(displayed({"-dvvv", "-a", "x86_64", *path}).find("\nCDHash=aa557969c5685fd63e6030fa3966a84318d67f48\n"),
              std::string::npos);
    EXPECT_NE(displayed({"-dvvv", "-a", "arm64", *path}).find("\nCDHash=df72d6103dafe4b3fe43d873bf6f882e8a6546c6\n"),
              std::string::npos);
    const auto requirements = fixtures::runTool({"-d", "-r-", *path});
    ASSERT_EQ(requirements.status, exit_status::kSuccess);
    EXPECT_EQ(requirements.output,
              "designated => identifier \"sentry-cli-Darwin-universal\" and anchor apple generic and "
              "certificate 1[field.1.2.840.113635.100.6.2.6] /* exists */ and "
              "certificate leaf[field.1.2.840.113635.100.6.1.13] /* exists */ and "
              "certificate leaf[subject.OU] = 97JCY7859U\n");
}

TEST(ThirdPartySignature, DeveloperIdChecksOfScriptsPass) {
    FETCH_OR_SKIP(path, kSentry);
    // The test a script makes of a Developer ID tool from a given team.
    const auto program = fixtures::runCodesignProgram(
        {"--verify", "--deep", "--strict", "--verbose=2",
         "-R=anchor apple generic and certificate leaf[subject.OU] = \"97JCY7859U\"", *path});
    EXPECT_EQ(program.status, 0) << program.errors;
    EXPECT_EQ(program.errors, *path + ": valid on disk\n" + *path + ": satisfies its Designated Requirement\n" + *path +
                                  ": explicit requirement satisfied\n");
    const auto otherTeam =
        fixtures::runCodesignProgram({"--verify", "-R=certificate leaf[subject.OU] = OTHERTEAM1", *path});
    EXPECT_EQ(otherTeam.status, exit_status::kRequirementFailed);
}

TEST(ThirdPartySignature, DeveloperIdSignatureIsTimestampedAndStaysValid) {
    FETCH_OR_SKIP(path, kSentry);
    const auto file = BinaryFile::open(*path);
    const auto slices = readSlices(*file);
    ASSERT_TRUE(slices);
    ASSERT_EQ(slices->kind, BinaryKind::Universal);
    for (const auto& slice : slices->slices) {
        const auto reading = readSignedImage(*file, slice);
        ASSERT_EQ(reading.problem, ImageProblem::None);
        const auto& image = *reading.signedImage;
        EXPECT_NE(image.directories.front().flags & directory::kFlagRuntime, 0u) << image.architecture();
        const auto wrapper = image.blob(slot::kSignature);
        ASSERT_TRUE(wrapper);
        const auto judgement =
            verifyCmsSignature(wrapper->subspan(blob::kHeaderSize), image.blobs.find(slot::kCodeDirectory)->bytes,
                               TrustPolicy::apple(), std::time(nullptr));
        ASSERT_TRUE(judgement.valid()) << judgement.reason;
        const CmsSignature* signature = &judgement.signature;
        ASSERT_TRUE(signature->timestamp) << image.architecture();
        EXPECT_EQ(signature->judgedAt, *signature->timestamp);
        EXPECT_EQ(signature->chain.size(), 3u);
        EXPECT_NE(signature->chain.front().commonName().find("Developer ID Application"), std::string::npos);
    }
    // Long after the leaf certificate expires, the timestamp keeps the signature valid.
    VerificationOptions later;
    later.now = std::time(nullptr) + 20 * 365 * 86400;
    EXPECT_EQ(verifyCode(*path, later).verdict, Verdict::Valid);
}

TEST(ThirdPartySignature, ChangedDeveloperIdToolIsRefused) {
    FETCH_OR_SKIP(path, kSentry);
    fixtures::TemporaryFolder folder;
    const std::string copy = folder / "sentry-cli";
    fixtures::writeBytes(copy, fixtures::readBytes(*path));
    fixtures::changeByte(copy, 0x100000);  // inside the first slice's code
    const auto result = verifyCode(copy);
    EXPECT_EQ(result.verdict, Verdict::InvalidSignature);
    EXPECT_EQ(result.architecture, "x86_64");
}

TEST(ThirdPartySignature, LinkerSignedAdhocToolVerifies) {
    FETCH_OR_SKIP(path, kEsbuild);
    EXPECT_EQ(verifyCode(*path).verdict, Verdict::Valid);
    const auto file = BinaryFile::open(*path);
    const auto reading = readSignedImage(*file, readSlices(*file)->slices.front());
    ASSERT_EQ(reading.problem, ImageProblem::None);
    EXPECT_NE(reading.signedImage->directories.front().flags & directory::kFlagLinkerSigned, 0u);
    const auto program = fixtures::runCodesignProgram({"-d", "--entitlements", ":-", *path});
    EXPECT_EQ(program.status, 0);
    EXPECT_TRUE(program.output.empty());  // signed without entitlements
    EXPECT_EQ(displayed({"-dvvv", "-r-", *path}),
              "Executable=" + *path +
                  "\n"
                  "Identifier=a.out\n"
                  "Format=Mach-O thin (arm64)\n"
                  "CodeDirectory v=20400 size=76094 flags=0x20002(adhoc,linker-signed) hashes=2375+0 "
                  "location=embedded\n"
                  "Hash type=sha256 size=32\n"
                  "CandidateCDHash sha256=7b650a1369b4ee7142ebc620f128a3828b17eb9a\n"
                  "CandidateCDHashFull sha256=7b650a1369b4ee7142ebc620f128a3828b17eb9a2c2129b786e3062b96718650\n"
                  "Hash choices=sha256\n"
                  "CDHash=7b650a1369b4ee7142ebc620f128a3828b17eb9a\n"
                  "Signature=adhoc\n"
                  "Info.plist=not bound\n"
                  "TeamIdentifier=not set\n"
                  "Sealed Resources=none\n"
                  "Internal requirements=none\n");
    fixtures::TemporaryFolder folder;
    const std::string copy = folder / "esbuild";
    fixtures::writeBytes(copy, fixtures::readBytes(*path));
    fixtures::changeByte(copy, 0x200000);
    EXPECT_EQ(verifyCode(copy).verdict, Verdict::InvalidSignature);
}
