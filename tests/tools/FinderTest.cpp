// The finder tool end to end: real bundles signed by the code-signing
// stand-in, shown with the badges the extension gives them.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/FileHandle.hpp"
#include "platform/foundation/Pipe.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/Task.hpp"
#include "support/TemporaryFolder.hpp"

using testing_support::writeFile;

namespace {

struct Run {
    int status;
    std::string output;  // both streams
};

Run run(const std::string& program, const std::vector<std::string>& arguments) {
    auto task = ns::Task::task();
    auto pipe = ns::Pipe::pipe();
    auto list = ns::MutableArray::array();
    for (const auto& argument : arguments) list->addObject(ns::String::withUTF8Lossy(argument));
    task->setLaunchPath(ns::String::withUTF8Lossy(program));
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
    // signed ad hoc (with the entitlements when given) unless unsigned.
    std::filesystem::path makeBundle(const std::string& name, const char* entitlements, bool sign = true) {
        const auto bundle = apps_ / name;
        const std::string executable = std::filesystem::path(name).stem().string();
        writeFile(bundle / "Contents/Info.plist",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                  "<key>CFBundleExecutable</key><string>" +
                      executable +
                      "</string>"
                      "<key>CFBundleIdentifier</key><string>com.example." +
                      executable + "</string></dict></plist>\n");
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
