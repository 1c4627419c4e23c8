// What "codesign -d" describes: the platform's lines in its order, each from
// the verbosity it appears at, with the values they stand for.
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Fixtures.hpp"
#include "platform/codesign/CodesignTool.hpp"
#include "platform/codesign/Display.hpp"
#include "platform/codesign/Signer.hpp"

using namespace ns::codesign;
using fixtures::TemporaryFolder;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::MatchesRegex;

namespace {

// The lines codesign -d writes on standard error for the arguments.
std::vector<std::string> displayedLines(const std::vector<std::string>& arguments) {
    const auto run = fixtures::runTool(arguments);
    EXPECT_EQ(run.status, exit_status::kSuccess) << run.errors;
    std::vector<std::string> lines;
    std::istringstream text(run.errors);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    return lines;
}

// What a line is about: its text up to the "=".
std::vector<std::string> keysOf(const std::vector<std::string>& lines) {
    std::vector<std::string> keys;
    for (const auto& line : lines) {
        keys.push_back(line.substr(0, line.find('=')));
    }
    return keys;
}

}  // namespace

TEST(Display, EachVerbosityAddsThePlatformsLinesInItsOrder) {
    TemporaryFolder folder;
    const std::string bundle = fixtures::makeBundle(folder);
    fixtures::writeFile(folder / "e.plist", fixtures::entitlementsPlist(true));
    SigningOptions options;
    options.entitlementsPath = folder / "e.plist";
    ASSERT_TRUE(signCode(bundle, options));

    const std::vector<std::string> summary = {"Executable",
                                              "Identifier",
                                              "Format",
                                              "CodeDirectory v",
                                              "Signature",
                                              "Info.plist entries",
                                              "TeamIdentifier",
                                              "Sealed Resources version",
                                              "Internal requirements count"};
    EXPECT_THAT(keysOf(displayedLines({"-d", bundle})), ElementsAre("Executable"));
    EXPECT_THAT(keysOf(displayedLines({"-dv", bundle})), ElementsAreArray(summary));
    EXPECT_THAT(keysOf(displayedLines({"-dvv", bundle})), ElementsAreArray(summary));  // no authorities: ad hoc
    std::vector<std::string> hashes = summary;
    hashes.insert(hashes.begin() + 4,
                  {"Hash type", "CandidateCDHash sha256", "CandidateCDHashFull sha256", "Hash choices", "CDHash"});
    EXPECT_THAT(keysOf(displayedLines({"-dvvv", bundle})), ElementsAreArray(hashes));
    hashes.insert(hashes.begin() + 8, "Page size");
    EXPECT_THAT(keysOf(displayedLines({"-dvvvv", bundle})), ElementsAreArray(hashes));

    const auto lines = displayedLines({"-dvvvv", bundle});
    EXPECT_EQ(lines[0], "Executable=" + bundle + "/Contents/MacOS/Sample");
    EXPECT_EQ(lines[1], "Identifier=com.example.sample");
    EXPECT_EQ(lines[2], "Format=app bundle with Mach-O thin (x86_64)");
    EXPECT_THAT(lines[3], MatchesRegex("CodeDirectory v=20400 size=[0-9]+ flags=0x2\\(adhoc\\) hashes=2\\+7 "
                                       "location=embedded"));
    EXPECT_EQ(lines[4], "Hash type=sha256 size=32");
    // The candidate is the full hash cut to 20 bytes.
    const std::string candidate = lines[5].substr(std::string("CandidateCDHash sha256=").size());
    EXPECT_EQ(candidate, lines[6].substr(std::string("CandidateCDHashFull sha256=").size(), 40));
    EXPECT_EQ(candidate.size(), 40u);
    EXPECT_EQ(lines[7], "Hash choices=sha256");
    EXPECT_EQ(lines[8], "Page size=4096");
    EXPECT_EQ(lines[9], "CDHash=" + candidate);
    EXPECT_EQ(lines[10], "Signature=adhoc");
    EXPECT_EQ(lines[11], "Info.plist entries=3");
    EXPECT_EQ(lines[12], "TeamIdentifier=not set");
    EXPECT_EQ(lines[13], "Sealed Resources version=2 rules=13 files=3");  // Readme, the link, the localization
    EXPECT_EQ(lines[14], "Internal requirements count=0 size=12");
}

TEST(Display, DescribesEveryCodeDirectoryAndFlag) {
    TemporaryFolder folder;
    const std::string tool = folder / "tool";
    fixtures::writeTinyExecutable(tool, macho::kCpuArm64);
    SigningOptions options;
    options.hashTypes = {HashType::Sha1, HashType::Sha256};
    options.flags = directory::kFlagRuntime;
    ASSERT_TRUE(signCode(tool, options));
    const auto lines = displayedLines({"-dvvv", tool});
    EXPECT_THAT(keysOf(lines),
                ElementsAre("Executable", "Identifier", "Format", "CodeDirectory v", "Hash type",
                            "CandidateCDHash sha1", "CandidateCDHashFull sha1", "CandidateCDHash sha256",
                            "CandidateCDHashFull sha256", "Hash choices", "CDHash", "Signature", "Info.plist",
                            "TeamIdentifier", "Sealed Resources", "Internal requirements count"));
    EXPECT_EQ(lines[2], "Format=Mach-O thin (arm64)");
    // The primary directory is described (five 4 KiB pages of a 16 KiB-page
    // image and its __LINKEDIT); the strongest one gives the hash.
    EXPECT_THAT(lines[3], MatchesRegex(".* flags=0x10002\\(adhoc,runtime\\) hashes=5\\+2 location=embedded"));
    EXPECT_EQ(lines[4], "Hash type=sha256 size=32");
    EXPECT_EQ(lines[9], "Hash choices=sha1,sha256");
    EXPECT_EQ(lines[10], "CDHash=" + lines[7].substr(std::string("CandidateCDHash sha256=").size()));
    EXPECT_EQ(lines[12], "Info.plist=not bound");
    EXPECT_EQ(lines[14], "Sealed Resources=none");
}

TEST(Display, ChoosesTheSliceToDescribe) {
    TemporaryFolder folder;
    fixtures::BundleShape shape;
    shape.universal = true;
    const std::string bundle = fixtures::makeBundle(folder, shape);
    ASSERT_TRUE(signCode(bundle));
    DisplayOptions options;
    const DisplayedCode native = displayCode(bundle, options);
    ASSERT_EQ(native.images.size(), 1u);
#if defined(__x86_64__)
    EXPECT_EQ(native.images.front().architecture, "x86_64");
#endif
    options.architecture = *Architecture::named("arm64");
    EXPECT_EQ(displayCode(bundle, options).images.front().architecture, "arm64");
    options.architecture = *Architecture::named("arm64e");
    EXPECT_EQ(displayCode(bundle, options).problem, Verdict::NoSuchArchitecture);
    options.architecture.reset();
    options.allArchitectures = true;
    const DisplayedCode every = displayCode(bundle, options);
    ASSERT_EQ(every.images.size(), 2u);
    EXPECT_EQ(every.images[1].architecture, "arm64");
}
