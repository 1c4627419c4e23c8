// Ad-hoc signing and verification of fixtures made here: what is signed
// verifies, and each kind of change after signing is caught with the right
// verdict.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "Fixtures.hpp"
#include "platform/codesign/Display.hpp"
#include "platform/codesign/FileDigest.hpp"
#include "platform/codesign/ImageSigner.hpp"
#include "platform/codesign/ResourceSeal.hpp"
#include "platform/codesign/SignedImage.hpp"
#include "platform/codesign/Signer.hpp"
#include "platform/codesign/TinyMachO.hpp"
#include "platform/codesign/Verifier.hpp"

using namespace ns::codesign;
using fixtures::TemporaryFolder;

namespace {

std::string signedBundle(const TemporaryFolder& folder, bool sandboxed = true,
                         const fixtures::BundleShape& shape = {}) {
    std::string bundle = fixtures::makeBundle(folder, shape);
    fixtures::writeFile(folder / "entitlements.plist", fixtures::entitlementsPlist(sandboxed));
    SigningOptions options;
    options.entitlementsPath = folder / "entitlements.plist";
    const auto outcome = signCode(bundle, options);
    EXPECT_TRUE(outcome.ok()) << fixtures::reasonOf(outcome);
    return bundle;
}

}  // namespace

TEST(AdhocSigning, SignedFilesAndBundlesVerify) {
    TemporaryFolder folder;
    const std::string thin = folder / "tool";
    fixtures::writeTinyExecutable(thin);
    ASSERT_TRUE(signCode(thin).ok());
    EXPECT_EQ(verdictMessage(verifyCode(thin).verdict), verdictMessage(Verdict::Valid));

    const std::string universal = folder / "universal";
    TinyMachOOptions options;
    const Bytes intel = buildTinyMachO(options);
    options.cpuType = macho::kCpuArm64;
    options.codeSize = 40000;  // several pages, the last one short
    const Bytes arm = buildTinyMachO(options);
    SigningOptions replacing;
    replacing.force = true;
    for (const bool wide : {false, true}) {
        fixtures::writeBytes(universal, buildUniversalBinary({intel, arm}, wide));
        ASSERT_TRUE(signCode(universal, replacing).ok());
        EXPECT_EQ(verdictMessage(verifyCode(universal).verdict), verdictMessage(Verdict::Valid)) << wide;
    }

    fixtures::BundleShape shape;
    shape.universal = true;
    const std::string bundle = signedBundle(folder, true, shape);
    const VerificationResult result = verifyCode(bundle);
    EXPECT_EQ(verdictMessage(result.verdict), verdictMessage(Verdict::Valid)) << result.reason;
}

TEST(AdhocSigning, WritesWhatTheVerifierReads) {
    TemporaryFolder folder;
    const std::string bundle = signedBundle(folder);
    const std::string executable = bundle + "/Contents/MacOS/Sample";
    const auto file = BinaryFile::open(executable);
    const auto reading = readSignedImage(*file, readSlices(*file)->slices.front());
    ASSERT_EQ(reading.problem, ImageProblem::None);
    const CodeDirectory& directory = reading.signedImage->directories.front();
    EXPECT_EQ(directory.identifier, "com.example.sample");
    EXPECT_TRUE(directory.isAdhoc());
    EXPECT_EQ(directory.hashType, HashType::Sha256);
    EXPECT_EQ(directory.pageSizeLog2, 12);
    EXPECT_EQ(directory.specialSlotCount, 7u);
    for (const std::uint32_t present : {slot::kInfoPlist, slot::kRequirements, slot::kResourceDirectory,
                                        slot::kEntitlements, slot::kDerEntitlements}) {
        EXPECT_FALSE(isEmptySlot(directory.specialSlot(present))) << present;
    }
    EXPECT_TRUE(isEmptySlot(directory.specialSlot(slot::kTopDirectory)));
    EXPECT_TRUE(reading.signedImage->blob(slot::kSignature));
    EXPECT_TRUE(std::filesystem::exists(bundle + "/Contents/_CodeSignature/CodeResources"));

    const DisplayedCode shown = displayCode(bundle);
    EXPECT_EQ(shown.executable, std::filesystem::absolute(executable).lexically_normal().string());
    ASSERT_EQ(shown.images.size(), 1u);
    ASSERT_TRUE(shown.images.front().entitlementsXml);
    EXPECT_EQ(*shown.images.front().entitlementsXml, fixtures::entitlementsPlist(true));  // byte for byte as given
}

TEST(AdhocSigning, EveryChangeAfterSigningIsCaught) {
    struct Case {
        const char* name;
        std::function<void(const std::string& bundle)> change;
        Verdict verdict;
        std::vector<std::string> issues;  // "kind path" lines for resource failures
    };
    const std::string resources = "/Contents/Resources/";
    const Case cases[] = {
        {"a code page byte",
         [](const std::string& b) { fixtures::changeByte(b + "/Contents/MacOS/Sample", 0x801); },
         Verdict::InvalidSignature,
         {}},
        {"a load command byte",
         [](const std::string& b) { fixtures::changeByte(b + "/Contents/MacOS/Sample", 0x40); },
         Verdict::InvalidSignature,
         {}},
        {"the Info.plist",
         // The last digit of the version, so the changed file is still a property list.
         [](const std::string& b) { fixtures::changeByte(b + "/Contents/Info.plist", -28); },
         Verdict::InvalidInfoPlist,
         {}},
        {"a sealed resource",
         [&](const std::string& b) { fixtures::changeByte(b + resources + "Readme.txt", 0); },
         Verdict::ResourcesInvalid,
         {"modified Resources/Readme.txt"}},
        {"an added file",
         [&](const std::string& b) { fixtures::writeFile(b + resources + "Extra.txt", "x"); },
         Verdict::ResourcesInvalid,
         {"added Resources/Extra.txt"}},
        {"a removed file",
         [&](const std::string& b) { std::filesystem::remove(b + resources + "Readme.txt"); },
         Verdict::ResourcesInvalid,
         {"missing Resources/Readme.txt"}},
        {"a retargeted link",
         [&](const std::string& b) {
             std::filesystem::remove(b + resources + "Latest.txt");
             std::filesystem::create_symlink("en.lproj", b + resources + "Latest.txt");
         },
         Verdict::ResourcesInvalid,
         {"modified Resources/Latest.txt"}},
        {"the resource seal",
         [](const std::string& b) { fixtures::changeByte(b + "/Contents/_CodeSignature/CodeResources", 200); },
         Verdict::ResourcesInvalid,
         {"modified _CodeSignature/CodeResources"}},
        {"a removed resource seal",
         [](const std::string& b) { std::filesystem::remove(b + "/Contents/_CodeSignature/CodeResources"); },
         Verdict::ResourcesMissingFromSignature,
         {}},
        {"a replaced entitlements blob",
         [](const std::string& b) {
             // Same length, other content: the sandbox entitlement switched off.
             const std::string executable = b + "/Contents/MacOS/Sample";
             std::string bytes = fixtures::readFile(executable);
             const auto at = bytes.find("<true/>", bytes.find("com.apple.security.app-sandbox"));
             bytes.replace(at, 7, "<fals/>");
             fixtures::writeFile(executable, bytes);
         },
         Verdict::InvalidSignature,
         {}},
        {"an optional localized file removed",
         [&](const std::string& b) { std::filesystem::remove(b + resources + "en.lproj/Localizable.strings"); },
         Verdict::Valid,
         {}},
        {"an omitted file added",
         [&](const std::string& b) { fixtures::writeFile(b + resources + ".DS_Store", "x"); },
         Verdict::Valid,
         {}},
    };
    for (const auto& each : cases) {
        TemporaryFolder folder;
        const std::string bundle = signedBundle(folder);
        each.change(bundle);
        const VerificationResult result = verifyCode(bundle);
        EXPECT_EQ(verdictMessage(result.verdict), verdictMessage(each.verdict)) << each.name << ": " << result.reason;
        std::vector<std::string> issues;
        for (const auto& issue : result.resourceIssues) {
            const char* kind = issue.kind == ResourceIssue::Kind::Added     ? "added "
                               : issue.kind == ResourceIssue::Kind::Missing ? "missing "
                                                                            : "modified ";
            issues.push_back(kind + issue.relativePath);
        }
        std::sort(issues.begin(), issues.end());
        std::vector<std::string> expected = each.issues;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(issues, expected) << each.name;
    }
}

TEST(AdhocSigning, NestedCodeIsSealedByItsCodeDirectoryHash) {
    TemporaryFolder folder;
    const std::string bundle = fixtures::makeBundle(folder);
    // A framework in its versioned layout, and a helper tool, each signed first.
    const std::string framework = bundle + "/Contents/Frameworks/Kit.framework";
    fixtures::writeFile(framework + "/Versions/A/Resources/Info.plist", fixtures::infoPlist("Kit", "com.example.kit"));
    fixtures::writeTinyExecutable(framework + "/Versions/A/Kit");
    std::filesystem::create_symlink("A", framework + "/Versions/Current");
    std::filesystem::create_symlink("Versions/Current/Kit", framework + "/Kit");
    const std::string helper = bundle + "/Contents/MacOS/helper";
    fixtures::writeTinyExecutable(helper);
    const std::string plainHelper = bundle + "/Contents/MacOS/unsigned-helper";
    fixtures::writeTinyExecutable(plainHelper);
    ASSERT_TRUE(signCode(framework).ok());
    ASSERT_TRUE(signCode(helper).ok());
    ASSERT_TRUE(signCode(bundle).ok());
    const std::string seal = fixtures::readFile(bundle + "/Contents/_CodeSignature/CodeResources");
    EXPECT_NE(seal.find("<key>Frameworks/Kit.framework</key>"), std::string::npos);
    EXPECT_NE(seal.find("<key>cdhash</key>"), std::string::npos);
    EXPECT_EQ(verifyCode(bundle).verdict, Verdict::Valid);

    struct Case {
        const char* name;
        std::string changed;
        std::string reported;
    };
    const Case cases[] = {
        {"the framework's code", framework + "/Versions/A/Kit", "Frameworks/Kit.framework"},
        {"the framework's Info.plist", framework + "/Versions/A/Resources/Info.plist", "Frameworks/Kit.framework"},
        {"the signed helper", helper, "MacOS/helper"},
        {"the unsigned helper, sealed by its digest", plainHelper, "MacOS/unsigned-helper"},
    };
    for (const auto& each : cases) {
        const Bytes original = fixtures::readBytes(each.changed);
        fixtures::changeByte(each.changed, 0x801 < static_cast<std::int64_t>(original.size()) ? 0x801 : 0);
        const VerificationResult result = verifyCode(bundle);
        EXPECT_EQ(result.verdict, Verdict::ResourcesInvalid) << each.name;
        ASSERT_EQ(result.resourceIssues.size(), 1u) << each.name;
        EXPECT_EQ(result.resourceIssues[0].relativePath, each.reported) << each.name;
        fixtures::writeBytes(each.changed, original);
    }
    EXPECT_EQ(verifyCode(bundle).verdict, Verdict::Valid);
}

TEST(AdhocSigning, OldSealsWithOnlyFilesAndRulesAreChecked) {
    TemporaryFolder folder;
    const std::string bundle = fixtures::makeBundle(folder);
    fixtures::writeFile(bundle + "/Contents/MacOS/notes.txt", "outside the old rules");
    // A seal of the oldest kind: SHA-1 digests of what "^Resources/" covers, nothing else.
    const std::string readme = bundle + "/Contents/Resources/Readme.txt";
    const std::string localized = bundle + "/Contents/Resources/en.lproj/Localizable.strings";
    SealedResources files;
    files["Resources/Readme.txt"].sha1 = *digestFile(readme, HashType::Sha1);
    files["Resources/en.lproj/Localizable.strings"].sha1 = *digestFile(localized, HashType::Sha1);
    files["Resources/en.lproj/Localizable.strings"].optional = true;
    files["Resources/Latest.txt"].sha1 = *digestFile(readme, HashType::Sha1);  // the old seal hashed through links
    Plist root(plist_new_dict());
    plist_t legacy = plist_new_dict();
    for (const auto& [path, resource] : files) {
        plist_dict_set_item(legacy, path.c_str(),
                            plist_new_data(reinterpret_cast<const char*>(resource.sha1.data()), resource.sha1.size()));
    }
    plist_dict_set_item(root.get(), "files", legacy);
    plist_dict_set_item(root.get(), "rules", ResourceRules::legacyRules().toPlist().release());
    const std::string seal = plistToXml(root.get());
    fixtures::writeFile(bundle + "/Contents/_CodeSignature/CodeResources", seal);

    ImageSigningInputs inputs;
    inputs.identifier = "com.example.sample";
    inputs.hashTypes = {HashType::Sha1};
    inputs.infoPlist = fixtures::readBytes(bundle + "/Contents/Info.plist");
    inputs.codeResources = Bytes(seal.begin(), seal.end());
    inputs.requirements = emptyRequirementSet();
    const std::string executable = bundle + "/Contents/MacOS/Sample";
    const auto signedImage = signImage(fixtures::readBytes(executable), inputs);
    ASSERT_TRUE(signedImage) << fixtures::reasonOf(signedImage);
    fixtures::writeBytes(executable, *signedImage);
    std::filesystem::remove(bundle + "/Contents/Resources/Latest.txt");
    std::filesystem::copy_file(readme, bundle + "/Contents/Resources/Latest.txt");
    EXPECT_EQ(verifyCode(bundle).verdict, Verdict::Valid) << verifyCode(bundle).reason;
    VerificationOptions strict;
    strict.strict = true;
    EXPECT_EQ(verifyCode(bundle, strict).verdict, Verdict::ObsoleteResourceEnvelope);

    std::filesystem::remove(localized);  // optional in the old seal too
    EXPECT_EQ(verifyCode(bundle).verdict, Verdict::Valid);
    fixtures::writeFile(bundle + "/Contents/Resources/Added.txt", "x");
    fixtures::changeByte(readme, 0);
    const VerificationResult result = verifyCode(bundle);
    EXPECT_EQ(result.verdict, Verdict::ResourcesInvalid);
    ASSERT_EQ(result.resourceIssues.size(), 2u);
    EXPECT_EQ(result.resourceIssues[0].relativePath, "Resources/Added.txt");
    EXPECT_EQ(result.resourceIssues[1].relativePath, "Resources/Readme.txt");
}

TEST(AdhocSigning, UnsignedAndPartlySignedCode) {
    TemporaryFolder folder;
    const std::string bare = folder / "bare";
    fixtures::writeTinyExecutable(bare);
    EXPECT_EQ(verifyCode(bare).verdict, Verdict::NotSigned);
    EXPECT_EQ(displayCode(bare).problem, Verdict::NotSigned);

    const std::string bundle = fixtures::makeBundle(folder);
    EXPECT_EQ(verifyCode(bundle).verdict, Verdict::NotSigned);

    // A universal file whose Intel slice is signed and whose ARM slice is not.
    const std::string intel = folder / "intel";
    fixtures::writeTinyExecutable(intel);
    ASSERT_TRUE(signCode(intel).ok());
    TinyMachOOptions options;
    options.cpuType = macho::kCpuArm64;
    const std::string mixed = folder / "mixed";
    fixtures::writeBytes(mixed, buildUniversalBinary({fixtures::readBytes(intel), buildTinyMachO(options)}));
    const VerificationResult result = verifyCode(mixed);
    EXPECT_EQ(result.verdict, Verdict::NotSigned);
    EXPECT_EQ(result.architecture, "arm64");

    fixtures::writeFile(folder / "script.sh", "#!/bin/sh\necho hello\n");
    EXPECT_EQ(verifyCode(folder / "script.sh").verdict, Verdict::NotSigned);
    EXPECT_EQ(verifyCode(folder / "nothing-here").verdict, Verdict::NoSuchFile);
    std::filesystem::create_directories(folder / "Plain.app/Contents");
    EXPECT_EQ(verifyCode(folder / "Plain.app").verdict, Verdict::BundleFormatUnrecognized);
}

TEST(AdhocSigning, ResigningNeedsForceAndReplacesTheSignature) {
    TemporaryFolder folder;
    const std::string tool = folder / "tool";
    fixtures::writeTinyExecutable(tool);
    ASSERT_TRUE(signCode(tool).ok());
    const auto sizeAfterFirst = std::filesystem::file_size(tool);
    const auto again = signCode(tool);
    EXPECT_FALSE(again.ok());
    EXPECT_EQ(fixtures::reasonOf(again), "is already signed");
    fixtures::writeFile(folder / "e.plist", fixtures::entitlementsPlist(true));
    SigningOptions options;
    options.force = true;
    options.identifier = "com.example.renamed";
    options.entitlementsPath = folder / "e.plist";
    const auto forced = signCode(tool, options);
    ASSERT_TRUE(forced.ok()) << fixtures::reasonOf(forced);
    EXPECT_TRUE(forced->replacedSignature);
    EXPECT_EQ(verifyCode(tool).verdict, Verdict::Valid);
    EXPECT_GT(std::filesystem::file_size(tool), sizeAfterFirst);  // the old signature was replaced, not kept
    const auto file = BinaryFile::open(tool);
    const auto reading = readSignedImage(*file, readSlices(*file)->slices.front());
    EXPECT_EQ(reading.signedImage->directories.front().identifier, "com.example.renamed");
}

TEST(AdhocSigning, BareExecutablesSealTheirEmbeddedInfoPlist) {
    TemporaryFolder folder;
    TinyMachOOptions options;
    options.infoPlist = fixtures::infoPlist("tool", "com.example.tool");
    const std::string tool = folder / "tool";
    fixtures::writeBytes(tool, buildTinyMachO(options));
    ASSERT_TRUE(signCode(tool).ok());
    EXPECT_EQ(verifyCode(tool).verdict, Verdict::Valid);
    const std::string text = fixtures::readFile(tool);
    fixtures::changeByte(tool, static_cast<std::int64_t>(text.find("com.example.tool")));
    EXPECT_EQ(verifyCode(tool).verdict, Verdict::InvalidInfoPlist);
}

TEST(AdhocSigning, AlternateCodeDirectoriesAreChecked) {
    TemporaryFolder folder;
    const std::string tool = folder / "tool";
    fixtures::writeTinyExecutable(tool);
    SigningOptions options;
    options.hashTypes = {HashType::Sha1, HashType::Sha256};
    ASSERT_TRUE(signCode(tool, options).ok());
    EXPECT_EQ(verifyCode(tool).verdict, Verdict::Valid);
    const auto file = BinaryFile::open(tool);
    const auto reading = readSignedImage(*file, readSlices(*file)->slices.front());
    ASSERT_EQ(reading.signedImage->directories.size(), 2u);
    EXPECT_EQ(reading.signedImage->strongestDirectory().hashType, HashType::Sha256);
}

TEST(AdhocSigning, SignaturesOfTheSystemLinkerVerify) {
    const auto linker = fixtures::machOLinker();
    if (!linker) {
        GTEST_SKIP() << "ld64.lld is not installed (Debian package lld)";
    }
    TemporaryFolder folder;
    fixtures::writeFile(folder / "main.c", "int main(void) { return 0; }\n");
    const auto compiled = fixtures::runProgram(
        "clang", {"-target", "arm64-apple-macos11", "-c", folder / "main.c", "-o", folder / "main.o"});
    if (compiled.status != 0) {
        GTEST_SKIP() << "clang cannot compile for arm64-apple-macos11: " << compiled.errors;
    }
    const auto linked = fixtures::runProgram(*linker, {"-arch", "arm64", "-platform_version", "macos", "11.0", "11.0",
                                                       "-o", folder / "linked", folder / "main.o"});
    ASSERT_EQ(linked.status, 0) << linked.errors;
    // The linker signs arm64 output ad hoc itself ("linker-signed").
    EXPECT_EQ(verifyCode(folder / "linked").verdict, Verdict::Valid);
    fixtures::changeByte(folder / "linked", 0x4000 - 1);
    EXPECT_EQ(verifyCode(folder / "linked").verdict, Verdict::InvalidSignature);
}
