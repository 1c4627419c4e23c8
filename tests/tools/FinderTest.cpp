// The finder tool end to end: real bundles signed by the code-signing
// stand-in, shown with the badges the extension gives them.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FinderFixture.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/String.hpp"

using testing_support::writeFile;

namespace {

using Finder = FinderFixture;

TEST_F(Finder, BadgesSignedBundlesByTheirSignatureAndSandbox) {
    makeBundle("Sandboxed.app", kSandboxed);
    makeBundle("Signed.app", nullptr);
    makeBundle("Unsigned.app", nullptr, false);
    const auto changed = makeBundle("Changed.app", kSandboxed);
    writeFile(changed / "Contents/Resources/Readme.txt", "sealeD\n");  // one byte changed after signing
    makeBundle("Utilities/Nested.app", kSandboxed);
    writeFile(apps_ / "Readme.txt", "not a bundle");
    const std::string folder = apps_.path().string();

    const std::string expected = "red\t" + folder + "/Changed.app\n" + "-\t" + folder + "/Readme.txt\n" + "green\t" +
                                 folder + "/Sandboxed.app\n" + "yellow\t" + folder + "/Signed.app\n" + "red\t" +
                                 folder + "/Unsigned.app\n" + "-\t" + folder + "/Utilities\n" + "green\t" + folder +
                                 "/Utilities/Nested.app\n";
    const auto first = finder({"--plain", folder});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.output, expected);

    // The verdicts were kept, so the second run answers from the store alike.
    EXPECT_TRUE(std::filesystem::exists(home_ / "Library/Preferences/com.pelloray.Pelloray.PellorayExt.plist"));
    EXPECT_EQ(finder({"--plain", folder}).output, expected);
}

// The real tool echoes the bundle's path, its executable's name and the
// names of changed files; names chosen to look like its answers must not
// change a badge.
TEST_F(Finder, NamesThatLookLikeTheToolsAnswersChangeNoBadge) {
    // Folder names that spell a sandboxed property list, which the
    // executable's name closes: signed, but without entitlements.
    const auto signedOnly = makeBundle(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>com.apple.security.app-sandbox</key><true/>"
        "</dict></plist><!--/Signed.app",
        nullptr, true, "-->");
    // A sealed resource, changed after signing, whose folders spell the
    // verdict line for the bundle's own path after a line feed.
    const auto changed = apps_ / "Changed.app";
    const auto spoof = changed / "Contents/Resources/x\n" /
                       (changed.relative_path().string() + ": satisfies its Designated Requirement");
    writeFile(spoof, "sealed\n");
    makeBundle("Changed.app", kSandboxed);
    writeFile(spoof, "changed\n");

    const auto shown = finder({"--plain", apps_.path().string()});
    EXPECT_EQ(shown.status, 0) << shown.output;
    EXPECT_NE(shown.output.find("yellow\t" + signedOnly.string() + "\n"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("red\t" + changed.string() + "\n"), std::string::npos) << shown.output;
}

// The bundle code and the code-signing tool read one Info.plist alike, even
// one nested far deeper than real ones are.
TEST_F(Finder, AnInfoPlistNestedDeepIsReadByTheBundleCodeAndTheToolAlike) {
    std::string nested;
    for (int level = 0; level < 100; ++level) nested += "<array>";
    nested += "<string>deep</string>";
    for (int level = 0; level < 100; ++level) nested += "</array>";
    const auto bundle = makeBundle("Deep.app", kSandboxed, true, "", "<key>Nested</key>" + nested);

    const auto read = ns::Bundle::bundleWithPath(ns::String::withUTF8Lossy(bundle.string()));
    ASSERT_TRUE(read && read->infoDictionary());
    EXPECT_EQ(ns::utf8(ns::cast<ns::String>(read->objectForInfoDictionaryKey(u"CFBundleExecutable"))), "Deep");
    const auto verified = run(CODESIGN_PROGRAM, {"--verify", "-v", bundle.string()});
    EXPECT_EQ(verified.status, 0) << verified.errors;
    EXPECT_EQ(finder({"--plain", apps_.path().string()}).output, "green\t" + bundle.string() + "\n");
}

// Linux names are any bytes: such a bundle is listed, examined and badged
// like any other, and its path reaches the code-signing tool unchanged.
TEST_F(Finder, NamesThatAreNotUTF8AreBadgedLikeAnyOther) {
    makeBundle("Caf\xE9.app", kSandboxed, true, "Cafe");  // an Info.plist's text is UTF-8
    makeBundle("\xFF\xFE/Signed.app", nullptr);
    const std::string folder = apps_.path().string();
    const auto shown = finder({"--plain", folder});
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.output, "green\t" + folder + "/Caf\xE9.app\n" + "-\t" + folder + "/\xFF\xFE\n" + "yellow\t" +
                                folder + "/\xFF\xFE/Signed.app\n");
}

TEST_F(Finder, ListsItemsInTheOrderOfTheirPathsBytes) {
    writeFile(apps_ / "a-b", "");
    writeFile(apps_ / "a/c", "");
    writeFile(apps_ / "B", "");
    writeFile(apps_ / "\xC3\xA9", "");
    std::filesystem::create_directory_symlink(apps_ / "a", apps_ / "link");
    writeFile(apps_ / "link-target/inside", "");
    const std::string folder = apps_.path().string();
    const auto shown = finder({"--plain", folder});
    EXPECT_EQ(shown.output, "-\t" + folder + "/B\n-\t" + folder + "/a\n-\t" + folder + "/a-b\n-\t" + folder +
                                "/a/c\n-\t" + folder + "/link\n-\t" + folder + "/link-target\n-\t" + folder +
                                "/link-target/inside\n-\t" + folder + "/\xC3\xA9\n")
        << "links are listed, never entered";
}

}  // namespace
