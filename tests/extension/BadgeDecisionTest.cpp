// The badge decision: which badge a bundle gets from the tool's output, which
// verdict record it leaves, and when the tool runs at all.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "extension/BadgeFixture.hpp"
#include "extension/Verdict.hpp"
#include "extension/VerdictKey.hpp"
#include "platform/findersync/FinderSyncController.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/ChildTest.hpp"
#include "support/Sanitizers.hpp"

using pelloray::record;
using pelloray::Verdict;
using testing_support::writeFile;

namespace {

const std::string kVerified = verifiedOutput();
const std::string kExecutable = executableLine();
const std::string kNotSigned = std::string(kBundlePath) + ": code object is not signed at all\n";
const std::string kSandboxed = entitlementsPlist("<true/>");

struct DecisionCase {
    const char* name;
    ToolOutput output;
    const char* badge;
    Verdict record;
    int runs;
};

void PrintTo(const DecisionCase& c, std::ostream* out) { *out << c.name; }

class BadgeDecisionCases : public BadgeFixture, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(BadgeDecisionCases, BadgeAndRecordFollowTheToolsOutput) {
    const auto& c = GetParam();
    const auto bundle = makeBundle("App.app");
    setToolOutput(c.output);
    makeExtension()->requestBadgeIdentifierForURL(urlOf(bundle));
    EXPECT_EQ(badgeOf(bundle), c.badge);
    EXPECT_EQ(recordOf(bundle), record(c.record));
    EXPECT_EQ(toolRuns(), c.runs);
}

const DecisionCase kDecisionCases[] = {
    {"Sandboxed", {"", kVerified, kSandboxed, kExecutable}, "green", Verdict::Sandboxed, 2},
    {"SandboxFalse", {"", kVerified, entitlementsPlist("<false/>"), kExecutable}, "yellow", Verdict::Signed, 2},
    {"SandboxAbsent", {"", kVerified, entitlementsPlist(""), kExecutable}, "yellow", Verdict::Signed, 2},
    {"SandboxOne",
     {"", kVerified, entitlementsPlist("<integer>1</integer>"), kExecutable},
     "green",
     Verdict::Sandboxed,
     2},
    {"SandboxZero",
     {"", kVerified, entitlementsPlist("<integer>0</integer>"), kExecutable},
     "yellow",
     Verdict::Signed,
     2},
    {"SandboxText",
     {"", kVerified, entitlementsPlist("<string>yes</string>"), kExecutable},
     "yellow",
     Verdict::Signed,
     2},
    {"NoEntitlements", {"", kVerified, "", kExecutable}, "yellow", Verdict::Signed, 2},
    {"VerifiedOnStdout", {kVerified, "", kSandboxed, kExecutable}, "green", Verdict::Sandboxed, 2},
    {"VerdictAmidOtherLines",
     {"", "noise\n" + kVerified + "more noise\n", kSandboxed, ""},
     "green",
     Verdict::Sandboxed,
     2},
    {"VerdictAsTheLastLineUnended",
     {"", std::string(kBundlePath) + ": satisfies its Designated Requirement", kSandboxed, ""},
     "green",
     Verdict::Sandboxed,
     2},
    {"ExecutableLineOnStdout", {"", kVerified, kExecutable + kSandboxed, ""}, "green", Verdict::Sandboxed, 2},
    {"OnlyFirstOfTwoPlistsCounts",
     {"", kVerified, entitlementsPlist("<false/>") + kSandboxed, kExecutable},
     "yellow",
     Verdict::Signed,
     2},
    {"SecondPlistIgnored", {"", kVerified, kSandboxed + "<?xml garbage", kExecutable}, "green", Verdict::Sandboxed, 2},
    {"NotAPlist",
     {"", kVerified, "<?xml version=\"1.0\"?><plist><dict><key>a</key>", ""},
     "yellow",
     Verdict::Signed,
     2},
    {"TopLevelNotADictionary",
     {"", kVerified, "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>", ""},
     "yellow",
     Verdict::Signed,
     2},
    {"EntitlementsNotUTF8", {"", kVerified, kSandboxed + "\xff", kExecutable}, "yellow", Verdict::Signed, 2},
    {"NotSigned", {"", kNotSigned, kSandboxed, ""}, "red", Verdict::Examining, 1},
    {"VerifyOutputEmpty", {"", "", kSandboxed, ""}, "red", Verdict::Examining, 1},
    // The tool echoes names byte for byte, and names here are any bytes: bytes
    // that are not UTF-8 hide nothing of the verdict line.
    {"VerifyOutputNotUTF8", {"", kVerified + "\xc3", kSandboxed, ""}, "green", Verdict::Sandboxed, 2},
    {"ThePhraseAlone", {"", "satisfies its Designated Requirement\n", kSandboxed, ""}, "red", Verdict::Examining, 1},
    {"TheVerdictOfAnotherPath",
     {"", "/elsewhere/Other.app: satisfies its Designated Requirement\n", kSandboxed, ""},
     "red",
     Verdict::Examining,
     1},
    {"TheVerdictInsideALine",
     {"", "note: " + std::string(kBundlePath) + ": satisfies its Designated Requirement\n", kSandboxed, ""},
     "red",
     Verdict::Examining,
     1},
    {"OutputBeyondAPipeBuffer",
     {std::string(70000, 'a') + "\n", kVerified + std::string(70000, 'b'), std::string(70000, ' ') + kSandboxed,
      kExecutable + std::string(70000, 'c')},
     "green",
     Verdict::Sandboxed,
     2},
    // What a tool ended by a signal printed is no answer: the bundle waits
    // for its next request, as when the tool cannot be started.
    {"VerifyKilled", {.verifyStderr = kVerified, .verifyKilled = true}, "", Verdict::NotExamined, 1},
    {"EntitlementsKilled",
     {.verifyStderr = kVerified, .entitlementsStdout = kSandboxed, .entitlementsKilled = true},
     "",
     Verdict::NotExamined,
     2},
};

INSTANTIATE_TEST_SUITE_P(Outputs, BadgeDecisionCases, ::testing::ValuesIn(kDecisionCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Bundles whose names try to pass for the tool's answers. The fake tool
// prints what the real one prints for each, echoing the path it is given;
// every bundle must get the badge its signature earns and nothing more.
struct SpoofCase {
    const char* name;
    std::string bundle;  // below the bundles' folder; "@APPS@" stands for that folder's path
    std::string executable;
    ToolOutput output;
    const char* badge;
    Verdict record;
};

void PrintTo(const SpoofCase& c, std::ostream* out) { *out << c.name; }

const std::string kPlistInNames =
    "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>com.apple.security.app-sandbox</key><true/></dict>"
    "</plist>";

const SpoofCase kSpoofCases[] = {
    {"ThePhraseInAFolderName",
     "satisfies its Designated Requirement/App.app",
     "App",
     {"", kNotSigned, "", kNotSigned},
     "red",
     Verdict::Examining},
    {"ThePhraseAndAPropertyListInFolderNames",
     "satisfies its Designated Requirement/" + kPlistInNames + "<?xml.app",
     "App",
     {"", kNotSigned, "", kNotSigned},
     "red",
     Verdict::Examining},
    {"APropertyListInFolderNamesClosedByTheExecutablesName",
     kPlistInNames + "<!--/App.app",
     "-->",
     {"", kVerified, "", executableLine("-->")},
     "yellow",
     Verdict::Signed},
    {"ThePhraseInTheBundlesName",
     "satisfies its Designated Requirement.app",
     "App",
     {"", kNotSigned, "", kNotSigned},
     "red",
     Verdict::Examining},
    {"APropertyListStartInTheExecutablesName",
     "App.app",
     "<?xml",
     {"", kVerified, kSandboxed, executableLine("<?xml")},
     "green",
     Verdict::Sandboxed},
    {"ALineFeedAndAPropertyListStartInTheExecutablesName",
     "App.app",
     "x\n<?xml version=\"1.0\"?>",
     {"", kVerified, kSandboxed, executableLine("x\n<?xml version=\"1.0\"?>")},
     "green",
     Verdict::Sandboxed},
    {"AChangedFileNamedLikeTheVerdict",
     "App.app",
     "App",
     {"",
      std::string(kBundlePath) + ": a sealed resource is missing or invalid\nfile modified: " + kBundlePath +
          "/Contents/Resources/x\n" + kBundlePath + ": satisfies its Designated Requirement\n",
      "", ""},
     "red",
     Verdict::Examining},
    {"ASecondPropertyListStartInThePath",
     "<?xml/App.app",
     "App",
     {"", kVerified, kSandboxed, kExecutable},
     "green",
     Verdict::Sandboxed},
    {"ALineFeedInTheBundlesNameMakingAnotherPathsVerdict",
     "Evil\n@APPS@/Evil.app: satisfies its Designated Requirement\n.app",
     "App",
     {"", kNotSigned, "", kNotSigned},
     "red",
     Verdict::Examining},
};

class SpoofedNames : public BadgeFixture, public ::testing::WithParamInterface<SpoofCase> {};

TEST_P(SpoofedNames, GetTheBadgeTheSignatureEarns) {
    const auto& c = GetParam();
    std::string name = c.bundle;
    if (const auto at = name.find("@APPS@"); at != std::string::npos) name.replace(at, 6, apps_.path().string());
    const auto bundle = makeBundle(name, c.executable);
    setToolOutput(c.output);
    makeExtension()->requestBadgeIdentifierForURL(urlOf(bundle));
    EXPECT_EQ(badgeOf(bundle), c.badge);
    EXPECT_EQ(recordOf(bundle), record(c.record));
}

INSTANTIATE_TEST_SUITE_P(Names, SpoofedNames, ::testing::ValuesIn(kSpoofCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct RecordCase {
    std::int64_t record;
    const char* badge;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << "record " << c.record; }

class CachedVerdicts : public BadgeFixture, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(CachedVerdicts, AnswerFromTheRecordWithoutRunningTheTool) {
    const auto bundle = makeBundle("App.app");
    setToolOutput({"", kVerified, kSandboxed, ""});
    basalt::setDefaultInt(pelloray::bundleVersionOf(urlOf(bundle)).key, GetParam().record);
    makeExtension()->requestBadgeIdentifierForURL(urlOf(bundle));
    EXPECT_EQ(badgeOf(bundle), GetParam().badge);
    EXPECT_EQ(toolRuns(), 0);
    EXPECT_EQ(recordOf(bundle), GetParam().record);
}

INSTANTIATE_TEST_SUITE_P(Records, CachedVerdicts,
                         ::testing::Values(RecordCase{1, "red"}, RecordCase{2, "yellow"}, RecordCase{3, "green"},
                                           RecordCase{7, ""}, RecordCase{-1, ""}));

class BadgeDecision : public BadgeFixture {};

TEST_F(BadgeDecision, SecondRequestIsAnsweredFromTheStore) {
    const auto bundle = makeBundle("App.app");
    setToolOutput({"", kVerified, kSandboxed, ""});
    const auto extension = makeExtension();
    extension->requestBadgeIdentifierForURL(urlOf(bundle));
    extension->requestBadgeIdentifierForURL(urlOf(bundle));
    EXPECT_EQ(badgeOf(bundle), "green");
    EXPECT_EQ(toolRuns(), 2);
}

TEST_F(BadgeDecision, ChangedInfoPlistIsExaminedAgainAndTheOldRecordStays) {
    const auto bundle = makeBundle("App.app");
    setToolOutput({"", kVerified, entitlementsPlist("<false/>"), ""});
    const auto extension = makeExtension();
    extension->requestBadgeIdentifierForURL(urlOf(bundle));
    const auto oldKey = pelloray::bundleVersionOf(urlOf(bundle)).key;

    auto info = testing_support::readFile(bundle / "Contents/Info.plist");
    info.back() = ' ';  // one byte changed
    writeFile(bundle / "Contents/Info.plist", info);
    setToolOutput({"", kVerified, kSandboxed, ""});
    extension->requestBadgeIdentifierForURL(urlOf(bundle));

    EXPECT_EQ(badgeOf(bundle), "green");
    EXPECT_EQ(toolRuns(), 4);
    EXPECT_EQ(basalt::defaultInt(oldKey), record(Verdict::Signed));
    EXPECT_EQ(recordOf(bundle), record(Verdict::Sandboxed));
}

TEST_F(BadgeDecision, BundleWithoutInfoPlistIsExaminedEveryTimeAndNeverRecorded) {
    const auto bundle = apps_ / "Bare.app";
    std::filesystem::create_directories(bundle / "Contents/MacOS");
    setToolOutput({"", kVerified, kSandboxed, ""});
    const auto extension = makeExtension();
    extension->requestBadgeIdentifierForURL(urlOf(bundle));
    extension->requestBadgeIdentifierForURL(urlOf(bundle));
    EXPECT_EQ(badgeOf(bundle), "green");
    EXPECT_EQ(toolRuns(), 4);
    EXPECT_EQ(storedEntries(), 0u);
}

TEST_F(BadgeDecision, ItemsThatAreNotBundlesAreLeftAlone) {
    writeFile(apps_ / "Readme.txt", "hello");
    std::filesystem::create_directories(apps_ / "Utilities");
    const auto upperCase = makeBundle("Shouting.APP");
    setToolOutput({"", kVerified, kSandboxed, ""});
    const auto extension = makeExtension();
    for (const auto& item : {apps_ / "Readme.txt", apps_ / "Utilities", upperCase, apps_.path()}) {
        extension->requestBadgeIdentifierForURL(urlOf(item));
        EXPECT_EQ(badgeOf(item), "") << item;
    }
    EXPECT_EQ(toolRuns(), 0);
    EXPECT_EQ(storedEntries(), 0u);
}

TEST_F(BadgeDecision, PathWithSpacesAndNonASCIIReachesTheToolAsOneArgument) {
    const auto bundle = makeBundle("Grüße & Co — ☃.app");
    setToolOutput({"", kVerified, kSandboxed, kExecutable});
    makeExtension()->requestBadgeIdentifierForURL(urlOf(bundle));
    EXPECT_EQ(badgeOf(bundle), "green");
    EXPECT_EQ(lastArguments(), (std::vector<std::string>{"-d", "--entitlements", ":-", bundle.string()}));
    EXPECT_EQ(lastWorkingFolder(), apps_.path().string());
}

TEST_F(BadgeDecision, ProbesRunTheToolWithTheirCommandLines) {
    const auto bundle = makeBundle("App.app");
    setToolOutput({"out\n", "err\n", "", ""});
    const auto extension = makeExtension();
    EXPECT_EQ(ns::utf8(extension->signingOfApp(urlOf(bundle))), "err\nout\n");
    EXPECT_EQ(lastArguments(), (std::vector<std::string>{"--verify", "-v", bundle.string()}));
    const auto empty = extension->entitlementsOfApp(urlOf(bundle));
    ASSERT_TRUE(empty) << "empty output is the empty text, not absent";
    EXPECT_EQ(empty->length(), 0u);
}

TEST_F(BadgeDecision, AProbeKeepsTheStartOfAFloodAndLetsTheToolFinish) {
    const auto bundle = makeBundle("App.app");
    // The verdict, then far more than a probe keeps: the tool must run to
    // its end, and the probe keeps the start.
    setToolOutput(
        {.verifyStderr = kVerified + "\xC3\xBC", .verifyFloodBytes = 16 * pelloray::kMaximumProbeOutputBytes});
    const auto text = makeExtension()->signingOfApp(urlOf(bundle));
    ASSERT_TRUE(text);
    EXPECT_EQ(ns::utf8(text).size(), pelloray::kMaximumProbeOutputBytes);
    EXPECT_EQ(toolRuns(), 1);

    // Cut inside a character, the output keeps its whole characters only.
    const std::string padding(pelloray::kMaximumProbeOutputBytes - 1, 'a');
    setToolOutput({.verifyStdout = padding + "\xC3\xBC"});
    const auto cut = makeExtension()->signingOfApp(urlOf(bundle));
    ASSERT_TRUE(cut);
    EXPECT_EQ(ns::utf8(cut), padding);
}

TEST_F(BadgeDecision, AFloodAfterTheVerdictStillGetsTheBadgeWithBoundedMemory) {
    const auto bundle = makeBundle("App.app");
    setToolOutput({.verifyStderr = kVerified,
                   .entitlementsStdout = kSandboxed,
                   .entitlementsStderr = kExecutable,
                   .verifyFloodBytes = std::uint64_t{1} << 30});
    makeExtension()->requestBadgeIdentifierForURL(urlOf(bundle));
    EXPECT_EQ(badgeOf(bundle), "green");
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 256 * 1024) << "peak resident kilobytes";
}

TEST_F(BadgeDecision, ToolThatCannotStartLeavesNoBadgeAndNoVerdictAndSaysSoOnce) {
    const auto bundle = makeBundle("App.app");
    const auto extension = makeExtension(tool_ / "missing-tool");
    testing::internal::CaptureStderr();
    extension->requestBadgeIdentifierForURL(urlOf(bundle));
    extension->requestBadgeIdentifierForURL(urlOf(bundle));
    const auto said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(badgeOf(bundle), "");
    EXPECT_EQ(recordOf(bundle), record(Verdict::NotExamined));
    EXPECT_EQ(extension->signingOfApp(urlOf(bundle)), nullptr);
    const auto first = said.find("cannot be started");
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("cannot be started", first + 1), std::string::npos) << said;

    // Once the tool is there, the bundle gets its verdict.
    setToolOutput({"", kVerified, kSandboxed, ""});
    makeExtension()->requestBadgeIdentifierForURL(urlOf(bundle));
    EXPECT_EQ(badgeOf(bundle), "green");
}

TEST_F(BadgeDecision, APathHoldingNulIsNoBundleAndLeavesTheMessageForARealFailure) {
    const auto extension = makeExtension(tool_ / "missing-tool");
    const auto bundle = makeBundle("App.app");
    static constexpr char16_t kNulPath[] = u"/Applications/A\0B.app";
    const auto nul =
        ns::URL::fileURLWithPath(ns::String::withUnits(std::u16string_view(kNulPath, std::size(kNulPath) - 1)));
    testing::internal::CaptureStderr();
    extension->requestBadgeIdentifierForURL(nul);
    const auto afterNul = testing::internal::GetCapturedStderr();
    EXPECT_EQ(afterNul, "");
    EXPECT_EQ(storedEntries(), 0u);

    testing::internal::CaptureStderr();
    extension->requestBadgeIdentifierForURL(urlOf(bundle));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be started"), std::string::npos);
}

// Run as a child by the test below, with no descriptor to spare: making the
// probe's pipe fails, which must be the tool that cannot be started.
TEST_F(BadgeDecision, ChildRequestsWithoutDescriptors) {
    if (!std::getenv("PELLORAY_NO_DESCRIPTORS")) GTEST_SKIP() << "only run as the child of WithoutDescriptors...";
    const auto bundle = apps_ / "Bare.app";  // no Info.plist: no key, nothing stored
    std::filesystem::create_directories(bundle);
    setToolOutput({"", kVerified, kSandboxed, ""});
    const auto extension = makeExtension();
    const auto url = urlOf(bundle);
    testing::internal::CaptureStderr();
    const int lowestFree = ::dup(STDIN_FILENO);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
    const rlimit none{static_cast<rlim_t>(lowestFree), original.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    extension->requestBadgeIdentifierForURL(url);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &original), 0);
    const auto said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(badgeOf(bundle), "");
    EXPECT_NE(said.find("cannot be started"), std::string::npos) << said;
}

TEST_F(BadgeDecision, WithoutDescriptorsTheToolCannotBeStartedAndNothingAborts) {
    if (testing_support::kUnderSanitizers) GTEST_SKIP() << testing_support::kSanitizersNeedDescriptors;
    EXPECT_EQ(
        testing_support::runTestInChild("BadgeDecision.ChildRequestsWithoutDescriptors", {"PELLORAY_NO_DESCRIPTORS=1"}),
        0);
}

TEST_F(BadgeDecision, StartUpMonitorsApplicationsAndRegistersTheBadgesInOrder) {
    const auto extension = makeExtension();
    const auto controller = fi::FinderSyncController::defaultController();
    const auto folders = controller->directoryURLs();
    ASSERT_EQ(folders->count(), 1u);
    EXPECT_EQ(ns::utf8(ns::cast<ns::URL>(folders->anyObject())->path()), "/Applications");
    EXPECT_EQ(ns::utf8(extension->myFolderURL()->path()), "/Applications");
    std::vector<std::string> identifiers, labels;
    for (const auto& registration : controller->badgeRegistrations()) {
        identifiers.push_back(ns::utf8(registration.identifier));
        labels.push_back(ns::utf8(registration.label));
    }
    EXPECT_EQ(identifiers, (std::vector<std::string>{"green", "yellow", "red"}));
    EXPECT_EQ(labels, identifiers);
}

TEST_F(BadgeDecision, ObservingAFolderChangesNothing) {
    const auto extension = makeExtension();
    extension->beginObservingDirectoryAtURL(urlOf(apps_.path()));
    extension->endObservingDirectoryAtURL(urlOf(apps_.path()));
    EXPECT_EQ(ns::utf8(extension->myFolderURL()->path()), "/Applications");
    EXPECT_EQ(storedEntries(), 0u);
    EXPECT_EQ(toolRuns(), 0);
}

}  // namespace
