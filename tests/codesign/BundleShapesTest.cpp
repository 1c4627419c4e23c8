// Every shape of code the platform signs, signed here and verified: a
// framework by its root and by its version folder, bundles without code,
// files that are not Mach-O (signed in extended attributes), bundles inside
// bundles from the inside out, and taking each signature out again.
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Fixtures.hpp"
#include "platform/codesign/CodesignTool.hpp"
#include "platform/codesign/DetachedSignature.hpp"
#include "platform/codesign/Signer.hpp"
#include "platform/codesign/TinyMachO.hpp"
#include "platform/codesign/Verifier.hpp"

using namespace ns::codesign;
using fixtures::ProgramRun;
using fixtures::runTool;
using fixtures::TemporaryFolder;
using ::testing::HasSubstr;

namespace {

// The exact text a passing check at -vv leaves in errors. Tests compare it whole, so one extra or
// missing line fails them. The path is repeated as the caller spelled it, so pass the same string
// that went to the tool.
std::string valid(const std::string& path) {
    return path + ": valid on disk\n" + path + ": satisfies its Designated Requirement\n";
}

// An empty executable leaves the CFBundleExecutable key out altogether, which is not the same as a
// key with an empty value. Both arguments are pasted in without escaping, so they must hold no
// characters that XML reserves, such as & or <.
std::string bundleInfoPlist(const std::string& identifier, const std::string& executable) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>CFBundleIdentifier</key>\n\t<string>" +
           identifier + "</string>\n" +
           (executable.empty() ? "" : "\t<key>CFBundleExecutable</key>\n\t<string>" + executable + "</string>\n") +
           "</dict>\n</plist>\n";
}

// Kit.framework/Versions/A/{Kit, Resources/Info.plist, Resources/Strings.txt}
// with Versions/Current and the root links to it.
std::string makeFramework(const std::string& parent) {
    std::string framework = parent + "/Kit.framework";
    fixtures::writeFile(framework + "/Versions/A/Resources/Info.plist", bundleInfoPlist("com.example.kit", "Kit"));
    fixtures::writeFile(framework + "/Versions/A/Resources/Strings.txt", "strings");
    fixtures::writeTinyExecutable(framework + "/Versions/A/Kit");
    // The files above come first because they bring the Versions folder into being, and
    // create_symlink makes no parent folders. A link's target is read from the folder that holds
    // the link: "A" means Versions/A here, and the two root links below pass through Current to
    // reach it.
    std::filesystem::create_symlink("A", framework + "/Versions/Current");
    std::filesystem::create_symlink("Versions/Current/Kit", framework + "/Kit");
    std::filesystem::create_symlink("Versions/Current/Resources", framework + "/Resources");
    return framework;
}

// Whether the file system of folder keeps user extended attributes.
bool keepsUserAttributes(const TemporaryFolder& folder) {
    // The probe file stays behind in the folder, so a test that calls this must not use the same
    // name for a file of its own.
    const std::string probe = folder / "probe";
    fixtures::writeFile(probe, "x");
    // Only a real write tells, since support depends on the file system and how it is mounted.
    // Flags of 0 let the call create the attribute or replace it.
    return ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
}

// Returns the names only, not the values, and sorts them because listxattr promises no order. When
// listxattr fails it returns -1, the loop never runs and the result is empty, just as for a file
// with no signature.
std::vector<std::string> signatureAttributes(const std::string& path) {
    char names[4096];
    const ssize_t length = ::listxattr(path.c_str(), names, sizeof names);
    std::vector<std::string> found;
    // listxattr packs the names back to back, each ended by a NUL, so a step is the name's length
    // plus one. With "user.a" and "user.bc" the names start at 0 and 7, and the loop ends at 15.
    for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1) {
        // Searching backwards from position 0 can match only at the very start, so this is a plain
        // prefix test that leaves out other attributes.
        if (std::string_view(names + at).rfind(kSignatureAttributePrefix, 0) == 0) {
            found.emplace_back(names + at);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

TEST(BundleShapes, AFrameworkVerifiesByItsRootAndByItsVersionFolder) {
    TemporaryFolder folder;
    const std::string framework = makeFramework(folder.path());
    ASSERT_EQ(runTool({"-s", "-", framework}).status, exit_status::kSuccess);
    // Signing was asked of the root, yet the signature has to land in the version folder, where
    // the real files are.
    EXPECT_TRUE(std::filesystem::exists(framework + "/Versions/A/_CodeSignature/CodeResources"));
    // The trailing "/." makes the path go through the Current link to the folder behind it. Each
    // spelling must come back unchanged in the messages, although all three lead to the same code.
    for (const std::string& path : {framework, framework + "/Versions/A", framework + "/Versions/Current/."}) {
        EXPECT_EQ(runTool({"-vv", path}).errors, valid(path));
    }
    const ProgramRun shown = runTool({"-dv", framework});
    // The description names the executable inside the version folder, not the root link that the
    // given path would suggest.
    EXPECT_THAT(shown.errors, HasSubstr("Executable=" + framework + "/Versions/A/Kit\n"));
    EXPECT_THAT(shown.errors, HasSubstr("\nFormat=bundle with Mach-O thin (x86_64)\n"));
    fixtures::changeByte(framework + "/Versions/A/Resources/Strings.txt", 0);
    // Strings.txt is covered by the resource seal and not by the executable's own hashes, so the
    // report is about a resource and adds a line with the file's path.
    EXPECT_EQ(runTool({"-vv", framework + "/Versions/A"}).errors,
              framework + "/Versions/A: a sealed resource is missing or invalid\n" + "file modified: " + framework +
                  "/Versions/A/Resources/Strings.txt\n");
}

TEST(BundleShapes, BundlesWithoutCodeKeepTheirSignatureInTheirSignatureFolder) {
    for (const std::string executable : {"", "Missing"}) {  // none named, or one named that is not there
        TemporaryFolder folder;
        const std::string bundle = folder / "Data.bundle";
        fixtures::writeFile(bundle + "/Contents/Info.plist", bundleInfoPlist("com.example.data", executable));
        fixtures::writeFile(bundle + "/Contents/Resources/table.txt", "1 2 3");
        EXPECT_EQ(runTool({"-vv", bundle}).errors, bundle + ": code object is not signed at all\n");
        ASSERT_EQ(runTool({"-s", "-", bundle}).status, exit_status::kSuccess) << executable;
        // There is no executable to carry the signature, so each part of it becomes a file of its
        // own beside CodeResources.
        for (const char* name : {"CodeDirectory", "CodeRequirements", "CodeSignature", "CodeResources"}) {
            EXPECT_TRUE(std::filesystem::exists(bundle + "/Contents/_CodeSignature/" + name)) << name;
        }
        EXPECT_EQ(runTool({"-vv", bundle}).errors, valid(bundle));
        EXPECT_THAT(runTool({"-dv", bundle}).errors, HasSubstr("\nFormat=bundle\n"));

        // Byte 10 is the "i" of "version" in the XML declaration. Info.plist is answered for
        // separately from the other resources, so it gets a message of its own instead of the one
        // for a sealed resource.
        fixtures::changeByte(bundle + "/Contents/Info.plist", 10);
        EXPECT_EQ(runTool({"-vv", bundle}).errors,
                  bundle + ": invalid Info.plist (plist or signature have been modified)\n");
        fixtures::changeByte(bundle + "/Contents/Info.plist", 10, 0xff);
        // The new text has the same five bytes in length as the old, so a comparison of sizes
        // would miss it and only the contents give it away.
        fixtures::writeFile(bundle + "/Contents/Resources/table.txt", "1 2 4");
        EXPECT_EQ(runTool({"-v", bundle}).status, exit_status::kFailure);

        // The table still differs from what was signed, so this also shows that removal does not
        // need a signature that verifies.
        ASSERT_EQ(runTool({"--remove-signature", bundle}).status, exit_status::kSuccess);
        EXPECT_FALSE(std::filesystem::exists(bundle + "/Contents/_CodeSignature"));
        // The bundle must answer exactly as it did before it was first signed, with no trace left
        // that reads as a broken signature.
        EXPECT_EQ(runTool({"-vv", bundle}).errors, bundle + ": code object is not signed at all\n");
    }
}

TEST(BundleShapes, FilesThatAreNotMachOAreSignedInExtendedAttributes) {
    TemporaryFolder folder;
    // Skipped instead of failed, because the signature of a plain file has nowhere else to go when
    // attributes cannot be stored.
    if (!keepsUserAttributes(folder)) {
        GTEST_SKIP() << "the file system of " << folder.path() << " keeps no user extended attributes";
    }
    const std::string script = folder / "tool.sh";
    fixtures::writeFile(script, "#!/bin/sh\necho hello\n");
    fixtures::writeFile(folder / "e.plist", fixtures::entitlementsPlist(true));
    EXPECT_EQ(runTool({"-vv", script}).errors, script + ": code object is not signed at all\n");
    ASSERT_EQ(runTool({"-s", "-", "--entitlements", folder / "e.plist", script}).status, exit_status::kSuccess);
    EXPECT_EQ(fixtures::readFile(script), "#!/bin/sh\necho hello\n");  // the file itself is untouched
    // ElementsAre wants exactly these names in this order, which holds because the helper sorts
    // them. There is no CodeResources among them, as a single file has no resources to seal.
    EXPECT_THAT(signatureAttributes(script),
                ::testing::ElementsAre("user.com.apple.cs.CodeDirectory", "user.com.apple.cs.CodeEntitlements",
                                       "user.com.apple.cs.CodeEntitlementsDER", "user.com.apple.cs.CodeRequirements",
                                       "user.com.apple.cs.CodeSignature"));
    EXPECT_EQ(runTool({"-vv", script}).errors, valid(script));
    const ProgramRun shown = runTool({"-dv", "--entitlements", ":-", script});
    EXPECT_THAT(shown.errors, HasSubstr("\nFormat=generic\n"));
    // The plist goes to the output stream and the description to errors, so the output can be
    // compared with the signed plist as a whole.
    EXPECT_EQ(shown.output, fixtures::entitlementsPlist(true));

    // The message is only a fragment to look for in errors. Each change works on the script
    // captured by reference and runs after the script has been signed.
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* message;
    };
    const Case cases[] = {
        {"a changed byte", [&] { fixtures::changeByte(script, 3); }, "invalid signature"},
        {"a byte added", [&] { fixtures::writeFile(script, "#!/bin/sh\necho hello\n\n"); }, "invalid signature"},
        {"the code directory removed", [&] { ::removexattr(script.c_str(), "user.com.apple.cs.CodeDirectory"); },
         "code object is not signed at all"},
    };
    for (const auto& each : cases) {
        // Taken before the change so that every case starts from the same contents. Signing does
        // not disturb them, since it writes attributes only.
        const Bytes original = fixtures::readBytes(script);
        // The script already carries a signature on the first pass, so -f is needed to replace it.
        // It also writes a full set again after a case that took an attribute away.
        ASSERT_EQ(runTool({"-fs", "-", script}).status, exit_status::kSuccess);
        each.change();
        const ProgramRun result = runTool({"-vv", script});
        EXPECT_EQ(result.status, exit_status::kFailure) << each.name;
        EXPECT_THAT(result.errors, HasSubstr(each.message)) << each.name;
        fixtures::writeBytes(script, original);
    }

    // More page hashes than any file system keeps in one attribute (64 KiB):
    // refused, and the signature that was there is put back.
    ASSERT_EQ(runTool({"-fs", "-", "--entitlements", folder / "e.plist", script}).status, exit_status::kSuccess);
    // Signed with entitlements just above, while the signing to be refused asks for none. If the
    // old set were not put back, the missing entitlement names would show in the comparison.
    const auto signedAttributes = signatureAttributes(script);
    // 16u << 20 is 16 MiB. In pages of 4096 bytes that is 4096 pages, and at 32 bytes for a
    // SHA-256 hash the hashes take 131072 bytes, twice the 64 KiB limit. The file grows by zeros
    // after the script's text.
    std::filesystem::resize_file(script, 16u << 20);
    const ProgramRun tooLarge = runTool({"-fs", "-", script});
    EXPECT_EQ(tooLarge.status, exit_status::kFailure);
    EXPECT_THAT(tooLarge.errors, HasSubstr(script + ": cannot keep the signature in the extended attribute "
                                                    "user.com.apple.cs.CodeDirectory"));
    EXPECT_EQ(signatureAttributes(script), signedAttributes);
    EXPECT_THAT(runTool({"-v", script}).errors, HasSubstr("invalid signature"));  // the old signature, of the old file

    fixtures::writeFile(script, "#!/bin/sh\necho hello\n");
    ASSERT_EQ(runTool({"-fs", "-", script}).status, exit_status::kSuccess);
    ASSERT_EQ(runTool({"--remove-signature", script}).status, exit_status::kSuccess);
    EXPECT_TRUE(signatureAttributes(script).empty());
    // Removing a signature that is not there is reported, not passed over in silence.
    EXPECT_EQ(runTool({"--remove-signature", script}).errors, script + ": code object is not signed at all\n");
}

TEST(BundleShapes, ABundleWhoseExecutableIsAScript) {
    TemporaryFolder folder;
    if (!keepsUserAttributes(folder)) {
        GTEST_SKIP() << "the file system of " << folder.path() << " keeps no user extended attributes";
    }
    const std::string bundle = folder / "Script.app";
    fixtures::writeFile(bundle + "/Contents/Info.plist", bundleInfoPlist("com.example.script", "run"));
    fixtures::writeFile(bundle + "/Contents/MacOS/run", "#!/bin/sh\nexit 0\n");
    fixtures::writeFile(bundle + "/Contents/Resources/Readme.txt", "read me");
    // No identifier is given on the command line, so the one in brackets has to come from
    // Info.plist.
    EXPECT_EQ(runTool({"-s", "-", "-v", bundle}).errors,
              bundle + ": signed app bundle with generic [com.example.script]\n");
    EXPECT_EQ(runTool({"-vv", bundle}).errors, valid(bundle));
    // Byte 12 is the "i" of "exit". The main executable is covered by the code directory, so the
    // report speaks of an invalid signature and not of a sealed resource.
    fixtures::changeByte(bundle + "/Contents/MacOS/run", 12);
    EXPECT_EQ(runTool({"-vv", bundle}).errors, bundle + ": invalid signature (code or signature have been modified)\n");
}

// Needs no check for extended attributes, because the signature is expected in the signature
// folder whether the file system keeps them or not.
TEST(BundleShapes, ABundleExecutableTooLargeForAttributesIsSignedInTheSignatureFolder) {
    TemporaryFolder folder;
    const std::string bundle = folder / "Large.app";
    const std::string executable = bundle + "/Contents/MacOS/run";
    fixtures::writeFile(bundle + "/Contents/Info.plist", bundleInfoPlist("com.example.large", "run"));
    fixtures::writeFile(executable, "#!/bin/sh\nexit 0\n");
    std::filesystem::resize_file(executable, 16u << 20);  // its code directory alone is 128 KiB
    ASSERT_EQ(runTool({"-s", "-", bundle}).status, exit_status::kSuccess);
    // The signature moves as a whole. Parts small enough for an attribute must not stay on the
    // executable once the code directory does not fit.
    EXPECT_TRUE(signatureAttributes(executable).empty());
    EXPECT_TRUE(std::filesystem::exists(bundle + "/Contents/_CodeSignature/CodeDirectory"));
    EXPECT_EQ(runTool({"-vv", bundle}).errors, valid(bundle));

    // 1u << 20 is 1 MiB in, the start of page 256 when pages are 4096 bytes. It lies far beyond
    // the script's text, so this shows that later pages are hashed too.
    fixtures::changeByte(executable, 1u << 20);
    EXPECT_EQ(runTool({"-vv", bundle}).errors, bundle + ": invalid signature (code or signature have been modified)\n");
    ASSERT_EQ(runTool({"--remove-signature", bundle}).status, exit_status::kSuccess);
    EXPECT_FALSE(std::filesystem::exists(bundle + "/Contents/_CodeSignature/CodeDirectory"));
    EXPECT_EQ(runTool({"-vv", bundle}).errors, bundle + ": code object is not signed at all\n");
}

TEST(BundleShapes, AnApplicationWithAnExtensionIsSignedFromTheInsideOut) {
    // The shape of Pelloray.app today: neither bundle has its executable yet,
    // and only the extension has entitlements.
    TemporaryFolder folder;
    const std::string app = folder / "Host.app";
    const std::string extension = app + "/Contents/PlugIns/HostExt.appex";
    fixtures::writeFile(app + "/Contents/Info.plist", bundleInfoPlist("com.example.Host", "Host"));
    fixtures::writeFile(extension + "/Contents/Info.plist", bundleInfoPlist("com.example.Host.Ext", "HostExt"));
    fixtures::writeFile(extension + "/Contents/Resources/green.svg", "<svg/>");
    fixtures::writeFile(folder / "e.plist", fixtures::entitlementsPlist(true));

    // The outer signature records the nested one, so the application cannot be signed while its
    // extension has none. The refusal names the extension as the subcomponent at fault.
    const ProgramRun outerFirst = runTool({"-s", "-", app});
    EXPECT_EQ(outerFirst.status, exit_status::kFailure);
    EXPECT_EQ(outerFirst.errors, app + ": code object is not signed at all\nIn subcomponent: " + extension + "\n");
    ASSERT_EQ(runTool({"--force", "-s", "-", "--entitlements", folder / "e.plist", extension}).status, 0);
    ASSERT_EQ(runTool({"--force", "-s", "-", app}).status, 0);
    // With --deep the nested code is checked first and reports its own two lines. --verbose=2 then
    // gives the same closing lines as -vv.
    EXPECT_EQ(runTool({"--verify", "--deep", "--strict", "--verbose=2", app}).errors,
              "--prepared:" + extension + "\n--validated:" + extension + "\n" + valid(app));
    EXPECT_EQ(runTool({"-d", "--entitlements", ":-", extension}).output, fixtures::entitlementsPlist(true));
    // The extension's entitlements stay its own, and signing the application around it must not
    // pick them up.
    EXPECT_TRUE(runTool({"-d", "--entitlements", ":-", app}).output.empty());

    // A change inside the extension breaks the application's seal of it.
    fixtures::writeFile(extension + "/Contents/Resources/green.svg", "<svg></svg>");
    EXPECT_EQ(runTool({"-vv", app}).errors, app + ": a sealed resource is missing or invalid\nfile modified: " + app +
                                                "/Contents/PlugIns/HostExt.appex\n");
    // Without --deep the extension is one sealed item, so the check above can name only the
    // bundle. With --deep the verifier goes inside and names the very file that changed.
    EXPECT_EQ(runTool({"-vv", "--deep", app}).errors,
              app + ": a sealed resource is missing or invalid\nIn subcomponent: " + extension +
                  "\nfile modified: " + extension + "/Contents/Resources/green.svg\n");
}

TEST(BundleShapes, TheBuildSignsPelloraySoThatItVerifies) {
    // Nothing is signed here. The paths are macros defined outside this source, so the application
    // must be built and signed before the test runs.
    const std::string app = PELLORAY_APP;
    const std::string extension = PELLORAY_EXTENSION;
    EXPECT_EQ(runTool({"--verify", "--deep", "--strict", "-v", app}).errors, valid(app));
    // The entitlements must come back byte for byte as they stand in the source file, so any
    // rewriting of the plist on the way would fail here.
    EXPECT_EQ(runTool({"-d", "--entitlements", ":-", extension}).output, fixtures::readFile(EXTENSION_ENTITLEMENTS));
}

TEST(BundleShapes, DeepSigningSignsNestedCodeFirst) {
    TemporaryFolder folder;
    const std::string bundle = fixtures::makeBundle(folder);
    const std::string framework = makeFramework(bundle + "/Contents/Frameworks");
    const std::string helper = bundle + "/Contents/MacOS/helper";
    fixtures::writeTinyExecutable(helper);
    // The helper is unsigned as well, but signing stops at the first nested code it cannot accept,
    // and that is the framework.
    EXPECT_EQ(runTool({"-s", "-", bundle}).errors,
              bundle + ": code object is not signed at all\nIn subcomponent: " + framework + "\n");
    ASSERT_EQ(runTool({"-s", "-", "--deep", bundle}).status, exit_status::kSuccess);
    // Each is verified by its own path, so the nested signatures must hold by themselves and not
    // only as part of the bundle's seal.
    for (const std::string& path : {bundle, framework, helper}) {
        EXPECT_EQ(runTool({"-vv", path}).errors, valid(path));
    }
    // Signed nested code is not signed again without --force.
    EXPECT_EQ(runTool({"-s", "-", "--deep", "--force", bundle}).status, exit_status::kSuccess);
    // The bundle is signed too, yet the refusal names the framework: nested code is visited first,
    // so it is the first to object.
    EXPECT_EQ(runTool({"-s", "-", "--deep", bundle}).errors,
              bundle + ": is already signed\nIn subcomponent: " + framework + "\n");
}

TEST(BundleShapes, NestedCodeIsFollowedAsDeepAsRealProductsGo) {
    // Bundles inside bundles, each signed before the one around it.
    const auto nest = [](const TemporaryFolder& folder, int levels) {
        // The front is the outermost bundle and the back the innermost. Since L0 is there from the
        // start, the list holds levels + 1 paths: 9 levels give 10 bundles.
        std::vector<std::string> paths{folder / "L0.appex"};
        for (int level = 1; level <= levels; ++level) {
            paths.push_back(paths.back() + "/Contents/PlugIns/L" + std::to_string(level) + ".appex");
        }
        // The index is compared before it is lowered, so the body sees size - 1 down to 0 and the
        // unsigned index never wraps inside the loop. Ten paths run from 9 to 0.
        for (std::size_t index = paths.size(); index-- > 0;) {  // the innermost first
            // The first pass writes at the innermost path and so creates the whole chain of
            // folders. Later passes write outside the bundles already signed, which leaves those
            // seals intact.
            fixtures::writeFile(paths[index] + "/Contents/Info.plist", bundleInfoPlist("com.example.nested", ""));
            EXPECT_TRUE(signCode(paths[index])) << paths[index];
        }
        return paths;
    };
    {
        TemporaryFolder folder;
        const auto paths = nest(folder, 9);  // deeper than the eight levels once followed
        EXPECT_EQ(verifyCode(paths.front()).verdict, Verdict::Valid);
    }
    TemporaryFolder folder;
    // One level more than the limit, so both sides of it can be tested on one chain. If the limit
    // were 10, this would make L0 to L11: L11 is 10 levels below L1 but 11 below L0.
    const auto paths = nest(folder, static_cast<int>(verification::kMaximumNesting) + 1);
    EXPECT_EQ(verifyCode(paths[1]).verdict, Verdict::Valid);  // exactly the most that is followed
    const ProgramRun tooDeep = runTool({"-vv", paths.front()});
    EXPECT_EQ(tooDeep.status, exit_status::kFailure);
    // The message names the innermost bundle, the one that lies a single level past the limit when
    // counting from the outermost.
    EXPECT_EQ(tooDeep.errors, paths.front() + ": nested code is nested too deeply to be verified\nIn subcomponent: " +
                                  paths.back() + "\n");
}

TEST(BundleShapes, RemovingASignatureGivesBackTheUnsignedCode) {
    TemporaryFolder folder;
    TinyMachOOptions options;
    const Bytes intel = buildTinyMachO(options);
    // Changed only after the Intel image has been built, so that one keeps the default options.
    // The second slice differs in both processor and size, which gives the universal file two
    // unequal slices to restore.
    options.cpuType = macho::kCpuArm64;
    options.codeSize = 40000;
    for (const Bytes& original : {intel, buildUniversalBinary({intel, buildTinyMachO(options)})}) {
        const std::string tool = folder / "tool";
        fixtures::writeBytes(tool, original);
        ASSERT_EQ(runTool({"-s", "-", tool}).status, exit_status::kSuccess);
        // Without this a signer that changed nothing would pass the comparison after removal.
        ASSERT_NE(fixtures::readBytes(tool), original);
        ASSERT_EQ(runTool({"--remove-signature", tool}).status, exit_status::kSuccess);
        // Equality of every byte means that headers, sizes and padding must go back as well, not
        // just the signature data.
        EXPECT_EQ(fixtures::readBytes(tool), original);
        EXPECT_EQ(runTool({"-s", "-", tool}).status, exit_status::kSuccess);  // and it signs again
        EXPECT_EQ(runTool({"-v", tool}).status, exit_status::kSuccess);
    }
    const std::string bundle = fixtures::makeBundle(folder);
    ASSERT_EQ(runTool({"-s", "-", bundle}).status, exit_status::kSuccess);
    ASSERT_EQ(runTool({"--remove-signature", bundle}).status, exit_status::kSuccess);
    EXPECT_FALSE(std::filesystem::exists(bundle + "/Contents/_CodeSignature"));
    EXPECT_EQ(runTool({"-vv", bundle}).errors, bundle + ": code object is not signed at all\n");
    // The first removal left nothing behind, so a second one is refused with the same words as a
    // check of unsigned code.
    EXPECT_EQ(runTool({"--remove-signature", bundle}).errors, bundle + ": code object is not signed at all\n");
}
