// The badge decision: which badge a bundle gets from the tool's output, which
// verdict record it leaves, and when the tool runs at all.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "extension/BadgeFixture.hpp"
#include "extension/VerdictKey.hpp"
#include "platform/findersync/FinderSyncController.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"

using testing_support::writeFile;

namespace {

const std::string kVerified = verifiedOutput("App.app");
const std::string kNotSigned = "App.app: code object is not signed at all\n";

struct DecisionCase {
    const char* name;
    ToolOutput output;
    const char* badge;
    std::int64_t record;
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
    EXPECT_EQ(recordOf(bundle), c.record);
    EXPECT_EQ(toolRuns(), c.runs);
}

const DecisionCase kDecisionCases[] = {
    {"Sandboxed",
     {"", kVerified, entitlementsPlist("<true/>"), "Executable=/x/App.app/Contents/MacOS/App\n"},
     "green",
     3,
     2},
    {"SandboxFalse", {"", kVerified, entitlementsPlist("<false/>"), ""}, "yellow", 2, 2},
    {"SandboxAbsent", {"", kVerified, entitlementsPlist(""), ""}, "yellow", 2, 2},
    {"SandboxOne", {"", kVerified, entitlementsPlist("<integer>1</integer>"), ""}, "green", 3, 2},
    {"SandboxZero", {"", kVerified, entitlementsPlist("<integer>0</integer>"), ""}, "yellow", 2, 2},
    {"SandboxText", {"", kVerified, entitlementsPlist("<string>yes</string>"), ""}, "yellow", 2, 2},
    {"NoEntitlements", {"", kVerified, "", "Executable=/x/App.app/Contents/MacOS/App\n"}, "yellow", 2, 2},
    {"VerifiedOnStdout", {kVerified, "", entitlementsPlist("<true/>"), ""}, "green", 3, 2},
    {"PhraseAmidOtherText",
     {"", "noise\n" + kVerified + "more noise\n", entitlementsPlist("<true/>"), ""},
     "green",
     3,
     2},
    {"PreambleOnStdout", {"", kVerified, "Executable=/x/App\n" + entitlementsPlist("<true/>"), ""}, "green", 3, 2},
    {"OnlyFirstOfTwoPlistsCounts",
     {"", kVerified, entitlementsPlist("<false/>") + entitlementsPlist("<true/>"), ""},
     "yellow",
     2,
     2},
    {"SecondPlistIgnored", {"", kVerified, entitlementsPlist("<true/>") + "<?xml garbage", ""}, "green", 3, 2},
    {"NotAPlist", {"", kVerified, "<?xml version=\"1.0\"?><plist><dict><key>a</key>", ""}, "yellow", 2, 2},
    {"TopLevelNotADictionary",
     {"", kVerified, "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><true/></array></plist>", ""},
     "yellow",
     2,
     2},
    {"EntitlementsNotUTF8", {"", kVerified, entitlementsPlist("<true/>") + "\xff", ""}, "yellow", 2, 2},
    {"NotSigned", {"", kNotSigned, entitlementsPlist("<true/>"), ""}, "red", 1, 1},
    {"VerifyOutputEmpty", {"", "", entitlementsPlist("<true/>"), ""}, "red", 1, 1},
    {"VerifyOutputNotUTF8", {"", kVerified + "\xc3", entitlementsPlist("<true/>"), ""}, "red", 1, 1},
    {"OutputBeyondAPipeBuffer",
     {std::string(70000, 'a') + "\n", kVerified + std::string(70000, 'b'),
      std::string(70000, ' ') + entitlementsPlist("<true/>"), std::string(70000, 'c')},
     "green",
     3,
     2},
};

INSTANTIATE_TEST_SUITE_P(Outputs, BadgeDecisionCases, ::testing::ValuesIn(kDecisionCases),
                         [](const auto& test) { return std::string(test.param.name); });

struct RecordCase {
    std::int64_t record;
    const char* badge;
};

void PrintTo(const RecordCase& c, std::ostream* out) { *out << "record " << c.record; }

class CachedVerdicts : public BadgeFixture, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(CachedVerdicts, AnswerFromTheRecordWithoutRunningTheTool) {
    const auto bundle = makeBundle("App.app");
    setToolOutput({"", kVerified, entitlementsPlist("<true/>"), ""});
    basalt::setDefaultInt(verdictKeyForApp(urlOf(bundle)), GetParam().record);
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
    setToolOutput({"", kVerified, entitlementsPlist("<true/>"), ""});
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
    const auto oldKey = verdictKeyForApp(urlOf(bundle));

    auto info = testing_support::readFile(bundle / "Contents/Info.plist");
    info.back() = ' ';  // one byte changed
    writeFile(bundle / "Contents/Info.plist", info);
    setToolOutput({"", kVerified, entitlementsPlist("<true/>"), ""});
    extension->requestBadgeIdentifierForURL(urlOf(bundle));

    EXPECT_EQ(badgeOf(bundle), "green");
    EXPECT_EQ(toolRuns(), 4);
    EXPECT_EQ(basalt::defaultInt(oldKey), 2);
    EXPECT_EQ(recordOf(bundle), 3);
}

TEST_F(BadgeDecision, BundleWithoutInfoPlistIsExaminedEveryTimeAndNeverRecorded) {
    const auto bundle = apps_ / "Bare.app";
    std::filesystem::create_directories(bundle / "Contents/MacOS");
    setToolOutput({"", kVerified, entitlementsPlist("<true/>"), ""});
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
    setToolOutput({"", kVerified, entitlementsPlist("<true/>"), ""});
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
    setToolOutput({"", kVerified, entitlementsPlist("<true/>"), ""});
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

TEST_F(BadgeDecision, ToolThatCannotStartLeavesNoBadgeAndNoVerdict) {
    const auto bundle = makeBundle("App.app");
    const auto extension = makeExtension(tool_ / "missing-tool");
    extension->requestBadgeIdentifierForURL(urlOf(bundle));
    EXPECT_EQ(badgeOf(bundle), "");
    EXPECT_EQ(recordOf(bundle), 0);
    EXPECT_EQ(extension->signingOfApp(urlOf(bundle)), nullptr);

    // Once the tool is there, the bundle gets its verdict.
    setToolOutput({"", kVerified, entitlementsPlist("<true/>"), ""});
    makeExtension()->requestBadgeIdentifierForURL(urlOf(bundle));
    EXPECT_EQ(badgeOf(bundle), "green");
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
