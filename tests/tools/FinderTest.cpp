// The finder tool end to end: real bundles signed by the code-signing
// stand-in, shown with the badges the extension gives them.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/Pipe.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Task.hpp"
#include "support/TemporaryFolder.hpp"

using testing_support::writeFile;

namespace {

// The text as an XML property list's character data.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return out;
}

struct Run {
    int status;
    std::string output;  // both streams
};

Run run(const std::string& program, const std::vector<std::string>& arguments) {
    auto task = ns::Task::task();
    auto pipe = ns::Pipe::pipe();
    auto list = ns::MutableArray::array();
    for (const auto& argument : arguments) list->addObject(ns::String::withFileSystemRepresentation(argument));
    task->setLaunchPath(ns::String::withFileSystemRepresentation(program));
    task->setArguments(list);
    task->setStandardOutput(pipe);
    task->setStandardError(pipe);
    task->launch();
    const auto output = pipe->fileHandleForReading()->readDataToEndOfFile();
    task->waitUntilExit();
    return Run{task->terminationStatus(), std::string(output->view())};
}

class Finder : public ::testing::Test {
protected:
    void SetUp() override { setenv("HOME", home_.path().c_str(), 1); }

    // A bundle with a small universal executable and one sealed resource,
    // signed ad hoc (with the entitlements when given) unless unsigned. Its
    // Info.plist holds the entries given, which may be nested deep.
    std::filesystem::path makeBundle(const std::string& name, const char* entitlements, bool sign = true,
                                     const std::string& executableName = "", const std::string& moreEntries = "") {
        auto bundle = apps_ / name;
        const std::string executable =
            executableName.empty() ? std::filesystem::path(name).stem().string() : executableName;
        writeFile(bundle / "Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleExecutable</key><string>" +
                      escaped(executable) +
                      "</string>"
                      "<key>CFBundleIdentifier</key><string>com.example.app</string>" +
                      moreEntries + "</dict></plist>\n");
        writeFile(bundle / "Contents/Resources/Readme.txt", "sealed\n");
        std::filesystem::create_directories(bundle / "Contents/MacOS");
        EXPECT_EQ(run(MAKE_MACHO_PROGRAM, {(bundle / "Contents/MacOS" / executable).string()}).status, 0);
        if (!sign) return bundle;
        std::vector<std::string> arguments{"--sign", "-"};
        if (entitlements) {
            writeFile(tool_ / "entitlements.plist", entitlements);
            arguments.insert(arguments.end(), {"--entitlements", (tool_ / "entitlements.plist").string()});
        }
        arguments.push_back(bundle.string());
        const auto signing = run(CODESIGN_PROGRAM, arguments);
        EXPECT_EQ(signing.status, 0) << signing.output;
        return bundle;
    }

    testing_support::TemporaryFolder home_;
    testing_support::TemporaryFolder apps_;
    testing_support::TemporaryFolder tool_;
};

constexpr const char* kSandboxed =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
    "<key>com.apple.security.app-sandbox</key><true/></dict></plist>\n";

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
    const auto first = run(FINDER_PROGRAM, {"--plain", folder});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.output, expected);

    // The verdicts were kept, so the second run answers from the store alike.
    EXPECT_TRUE(std::filesystem::exists(home_ / "Library/Preferences/com.pelloray.Pelloray.PellorayExt.plist"));
    EXPECT_EQ(run(FINDER_PROGRAM, {"--plain", folder}).output, expected);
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

    const auto shown = run(FINDER_PROGRAM, {"--plain", apps_.path().string()});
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
    EXPECT_EQ(verified.status, 0) << verified.output;
    EXPECT_EQ(run(FINDER_PROGRAM, {"--plain", apps_.path().string()}).output, "green\t" + bundle.string() + "\n");
}

// Linux names are any bytes: such a bundle is listed, examined and badged
// like any other, and its path reaches the code-signing tool unchanged.
TEST_F(Finder, NamesThatAreNotUTF8AreBadgedLikeAnyOther) {
    makeBundle("Caf\xE9.app", kSandboxed, true, "Cafe");  // an Info.plist's text is UTF-8
    makeBundle("\xFF\xFE/Signed.app", nullptr);
    const std::string folder = apps_.path().string();
    const auto shown = run(FINDER_PROGRAM, {"--plain", folder});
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
    const auto shown = run(FINDER_PROGRAM, {"--plain", folder});
    EXPECT_EQ(shown.output, "-\t" + folder + "/B\n-\t" + folder + "/a\n-\t" + folder + "/a-b\n-\t" + folder +
                                "/a/c\n-\t" + folder + "/link\n-\t" + folder + "/link-target\n-\t" + folder +
                                "/link-target/inside\n-\t" + folder + "/\xC3\xA9\n")
        << "links are listed, never entered";
}

TEST_F(Finder, CommandLineErrorsAreExplained) {
    const auto missing = run(FINDER_PROGRAM, {"--plain", (apps_ / "missing").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.output.find("no such folder"), std::string::npos) << missing.output;

    const auto unknown = run(FINDER_PROGRAM, {"--colour"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.output.find("unknown option --colour"), std::string::npos) << unknown.output;

    const auto help = run(FINDER_PROGRAM, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("usage: finder"), std::string::npos);
}

}  // namespace
