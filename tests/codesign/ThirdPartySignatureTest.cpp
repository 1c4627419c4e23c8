// Real signatures made by the platform's own tools: a universal Developer ID
// signed, hardened, timestamped tool with entitlements, and an arm64 tool
// signed ad hoc by its linker. Fetched from the npm registry at test time;
// skipped when the registry cannot be reached.
#include <gtest/gtest.h>

#include "Fixtures.hpp"
#include "ThirdPartyBinaries.hpp"
#include "platform/codesign/CmsSignature.hpp"
#include "platform/codesign/Display.hpp"
#include "platform/codesign/SignedImage.hpp"
#include "platform/codesign/Verifier.hpp"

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

#define FETCH_OR_SKIP(variable, binary)                                        \
    std::string whyNot_##variable;                                             \
    const auto variable = fixtures::fetchNpmBinary(binary, whyNot_##variable); \
    if (!variable) {                                                           \
        GTEST_SKIP() << "skipped: " << whyNot_##variable;                      \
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
    fixtures::TemporaryFolder folder;
    const std::string copy = folder / "esbuild";
    fixtures::writeBytes(copy, fixtures::readBytes(*path));
    fixtures::changeByte(copy, 0x200000);
    EXPECT_EQ(verifyCode(copy).verdict, Verdict::InvalidSignature);
}
