// What --strict refuses that plain verification lets pass: files beside a
// bundle's content folder, links that lead out of the bundle, and data after
// a signature. (Seals of the oldest kind: in SignAndVerifyTest.)
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "Fixtures.hpp"
#include "platform/codesign/Signer.hpp"
#include "platform/codesign/Verifier.hpp"

using namespace ns::codesign;
using fixtures::TemporaryFolder;

namespace {

Verdict verdictOf(const std::string& path, bool strict) {
    VerificationOptions options;
    options.strict = strict;
    return verifyCode(path, options).verdict;
}

}  // namespace

TEST(StrictVerification, RefusesWhatPlainVerificationLetsPass) {
    struct Case {
        const char* name;
        std::function<void(const std::string& bundle)> beforeSigning;
        std::function<void(const std::string& bundle)> afterSigning;
        Verdict strictVerdict;
    };
    const auto nothing = [](const std::string&) {};
    const Case cases[] = {
        {"a file beside Contents", nothing,
         [](const std::string& b) { fixtures::writeFile(b + "/notes.txt", "unsealed"); },
         Verdict::UnsealedContentsInBundleRoot},
        {"a sealed link to an absolute path",
         [](const std::string& b) { std::filesystem::create_symlink("/etc/hostname", b + "/Contents/Resources/host"); },
         nothing, Verdict::InvalidSymbolicLink},
        {"a sealed link climbing out of the bundle",
         [](const std::string& b) {
             std::filesystem::create_symlink("../../../elsewhere", b + "/Contents/Resources/out");
         },
         nothing, Verdict::InvalidSymbolicLink},
        {"a link that climbs but stays inside",
         [](const std::string& b) {
             std::filesystem::create_symlink("../MacOS/Sample", b + "/Contents/Resources/binary");
         },
         nothing, Verdict::Valid},
        {"bytes appended after the signature", nothing,
         [](const std::string& b) {
             Bytes executable = fixtures::readBytes(b + "/Contents/MacOS/Sample");
             executable.push_back(0);
             fixtures::writeBytes(b + "/Contents/MacOS/Sample", executable);
         },
         Verdict::StrictValidationFailed},
    };
    for (const auto& each : cases) {
        TemporaryFolder folder;
        const std::string bundle = fixtures::makeBundle(folder);
        each.beforeSigning(bundle);
        ASSERT_TRUE(signCode(bundle)) << each.name;
        each.afterSigning(bundle);
        EXPECT_EQ(verdictOf(bundle, false), Verdict::Valid) << each.name;
        EXPECT_EQ(verdictOf(bundle, true), each.strictVerdict) << each.name;
    }
}

TEST(StrictVerification, AFrameworkRootHoldsOnlyVersionsAndLinksIntoIt) {
    TemporaryFolder folder;
    const std::string framework = folder / "Kit.framework";
    fixtures::writeFile(framework + "/Versions/A/Resources/Info.plist", fixtures::infoPlist("Kit", "com.example.kit"));
    fixtures::writeTinyExecutable(framework + "/Versions/A/Kit");
    std::filesystem::create_symlink("A", framework + "/Versions/Current");
    std::filesystem::create_symlink("Versions/Current/Kit", framework + "/Kit");
    ASSERT_TRUE(signCode(framework));
    EXPECT_EQ(verdictOf(framework, true), Verdict::Valid);
    fixtures::writeFile(framework + "/Extra.txt", "beside the versions");
    EXPECT_EQ(verdictOf(framework, false), Verdict::Valid);
    EXPECT_EQ(verdictOf(framework, true), Verdict::UnsealedContentsInFrameworkRoot);
}
