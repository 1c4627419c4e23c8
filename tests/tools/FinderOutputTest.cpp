// finder for people and scripts: its output forms whatever a name holds,
// the items it chooses, its explanations, its colours and its exit
// statuses.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FinderFixture.hpp"
#include "platform/foundation/Base64.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"

using testing_support::writeFile;

namespace {

using namespace std::string_literals;

// One bundle of each colour, and names holding a line feed, a tab, a
// backslash and a byte that is not UTF-8.
class FinderOutput : public FinderFixture {
protected:
    void SetUp() override {
        FinderFixture::SetUp();
        makeBundle("Green.app", kSandboxed);
        makeBundle("Signed.app", nullptr);
        makeBundle("Line\nFeed.app", nullptr, false, "LineFeed");
        writeFile(apps_ / "tab\there", "");
        writeFile(apps_ / "back\\slash", "");
        writeFile(apps_ / "Caf\xE9", "");
        folder_ = apps_.path().string();
    }

    std::string folder_;
};

TEST_F(FinderOutput, EachFormKeepsOneRecordPerItemWhateverTheNameHolds) {
    const std::string& f = folder_;
    const struct {
        std::vector<std::string> options;
        std::string expected;
    } forms[] = {
        {{"--plain"},
         "-\t" + f + "/Caf\xE9\n" + "green\t" + f + "/Green.app\n" + "red\t" + f + "/Line\\nFeed.app\n" + "yellow\t" +
             f + "/Signed.app\n" + "-\t" + f + "/back\\\\slash\n" + "-\t" + f + "/tab\\there\n"},
        {{"-z"},
         "-\t" + f + "/Caf\xE9" + "\0"s + "green\t" + f + "/Green.app" + "\0"s + "red\t" + f + "/Line\nFeed.app" +
             "\0"s + "yellow\t" + f + "/Signed.app" + "\0"s + "-\t" + f + "/back\\slash" + "\0"s + "-\t" + f +
             "/tab\there" + "\0"s},
        {{},
         f + "\n" + "    -       Caf\\xe9\n" + "  \u25CF green   Green.app\n" + "  \u25CF red     Line\\nFeed.app\n" +
             "  \u25CF yellow  Signed.app\n" + "    -       back\\\\slash\n" + "    -       tab\\there\n"},
    };
    for (const auto& form : forms) {
        auto arguments = form.options;
        arguments.push_back(f);
        const auto shown = finder(arguments);
        EXPECT_EQ(shown.status, 0) << shown.errors;
        EXPECT_EQ(shown.output, form.expected) << (form.options.empty() ? "readable" : form.options[0]);
    }
}

TEST_F(FinderOutput, JSONGivesEachItemAsAnObjectAndTheBytesOfANameThatIsNotUTF8) {
    const auto shown = finder({"--json", "--", folder_});
    ASSERT_EQ(shown.status, 0) << shown.errors;
    const std::string& f = folder_;
    const std::string base64Path = ns::utf8(ns::base64EncodedString(*ns::Data::withString(f + "/Caf\xE9")));
    EXPECT_EQ(shown.output, "{\"badge\":null,\"bundle\":false,\"path\":\"" + f + "/Caf\xEF\xBF\xBD\",\"pathBytes\":\"" +
                                base64Path + "\"}\n" + "{\"badge\":\"green\",\"bundle\":true,\"path\":\"" + f +
                                "/Green.app\"}\n" + "{\"badge\":\"red\",\"bundle\":true,\"path\":\"" + f +
                                "/Line\\nFeed.app\"}\n" + "{\"badge\":\"yellow\",\"bundle\":true,\"path\":\"" + f +
                                "/Signed.app\"}\n" + "{\"badge\":null,\"bundle\":false,\"path\":\"" + f +
                                "/back\\\\slash\"}\n" + "{\"badge\":null,\"bundle\":false,\"path\":\"" + f +
                                "/tab\\there\"}\n");
}

TEST_F(FinderOutput, ItemsAreChosenByTheirBadge) {
    const std::string& f = folder_;
    EXPECT_EQ(finder({"--plain", "--badged", f}).output,
              "green\t" + f + "/Green.app\n" + "red\t" + f + "/Line\\nFeed.app\n" + "yellow\t" + f + "/Signed.app\n");
    EXPECT_EQ(finder({"--plain", "--badge", "yellow", f}).output, "yellow\t" + f + "/Signed.app\n");
    EXPECT_EQ(finder({"--plain", "--badge=red", f}).output, "red\t" + f + "/Line\\nFeed.app\n");
}

TEST_F(FinderOutput, ExplanationsAreTheToolsOwnWords) {
    const std::string& f = folder_;
    const auto shown = finder({"--plain", "--explain", "--badged", f});
    EXPECT_EQ(shown.output,
              "green\t-\t" + f + "/Green.app\n" + "red\tcode object is not signed at all\t" + f + "/Line\\nFeed.app\n" +
                  "yellow\tsigned without entitlements: the sandbox entitlement is missing\t" + f + "/Signed.app\n");
    const auto readable = finder({"--explain", "--badge", "red", f});
    EXPECT_NE(readable.output.find("Line\\nFeed.app\n             code object is not signed at all\n"),
              std::string::npos)
        << readable.output;
}

TEST_F(FinderOutput, ColourOnlyWhereAsked) {
    const std::string& f = folder_;
    EXPECT_EQ(finder({f}).output.find('\033'), std::string::npos) << "not a terminal";
    EXPECT_EQ(finder({"--color=never", f}).output.find('\033'), std::string::npos);
    const auto coloured = finder({"--color=always", f});
    EXPECT_NE(coloured.output.find("\033[32m\u25CF green "), std::string::npos) << coloured.output;
    EXPECT_EQ(finder({"--plain", "--color=always", f}).output.find('\033'), std::string::npos)
        << "the forms for scripts are never coloured";
}

// The stored verdicts of the bundles shown are forgotten, and the bundles
// examined again: a record that no longer holds is mended.
TEST_F(FinderOutput, RecheckExaminesTheBundlesShownAgain) {
    const auto bundle = apps_ / "Green.app";
    ASSERT_EQ(finder({"--plain", folder_}).status, 0);
    ASSERT_EQ(recordOf(bundle), 3);
    setRecord(bundle, 1);
    EXPECT_NE(finder({"--plain", folder_}).output.find("red\t" + bundle.string() + "\n"), std::string::npos)
        << "the record answers";
    const auto rechecked = finder({"--plain", "--recheck", folder_});
    EXPECT_EQ(rechecked.status, 0) << rechecked.errors;
    EXPECT_NE(rechecked.output.find("green\t" + bundle.string() + "\n"), std::string::npos) << rechecked.output;
    EXPECT_EQ(recordOf(bundle), 3);
}

TEST_F(FinderOutput, TheExitStatusSaysWhatHappened) {
    const std::string& f = folder_;
    writeFile(apps_ / "-dash" / "inside", "");
    const auto missing = (apps_ / "missing").string();
    const auto file = (apps_ / "back\\slash").string();
    const struct {
        std::vector<std::string> arguments;
        int status;
        std::string said;  // on standard error; "" for nothing
    } cases[] = {
        {{"--plain", f}, 0, ""},
        {{"--plain", missing, f}, 1, missing + ": no such folder"},
        {{"--plain", file}, 1, file + ": not a folder"},
        {{"--plain", "--fail-on", "red", f}, 3, ""},
        {{"--plain", "--fail-on=yellow", (apps_ / "Line\nFeed.app").string()}, 0, ""},
        {{"--plain", "--fail-on", "yellow", "--badge", "green", f}, 3, ""},
        {{"--colour"}, 2, "unknown option --colour"},
        {{"--badge", "purple", f}, 2, "--badge takes green, yellow or red, not purple"},
        {{"--jobs", "0", f}, 2, "--jobs takes a whole number of 1 or more, not 0"},
        {{"--color=sometimes", f}, 2, "--color takes auto, always or never"},
        {{"--fail-on"}, 2, "--fail-on needs a value"},
        {{"--plain", "--extension", missing, f}, 4, missing + " is not an extension bundle"},
        {{"--plain", "--", (apps_ / "-dash").string()}, 0, ""},
    };
    for (const auto& each : cases) {
        const auto shown = finder(each.arguments);
        EXPECT_EQ(shown.status, each.status) << each.arguments.back() << ": " << shown.errors;
        if (each.said.empty())
            EXPECT_EQ(shown.errors, "") << each.arguments.back();
        else
            EXPECT_NE(shown.errors.find(each.said), std::string::npos) << shown.errors;
    }
    EXPECT_NE(finder({"--plain", missing, f}).output.find("green\t" + f + "/Green.app\n"), std::string::npos)
        << "the folders that can be read are still shown";
    EXPECT_EQ(finder({"--version"}).output, "finder (Pelloray) 1.0.0\n");
    const auto help = finder({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.starts_with("usage: finder")) << help.output;
}

// The store cannot be written when its folder is a file, which no access
// right gets around.
TEST_F(FinderOutput, VerdictsThatCannotBeSavedAreNamedAndFailTheRun) {
    std::filesystem::create_directories(home_ / "Library");
    writeFile(home_ / "Library/Preferences", "");
    for (int i = 0; i < 9; ++i) makeBundle("Unsigned" + std::to_string(i) + ".app", nullptr, false);

    const auto shown = finder({"--plain", folder_});
    EXPECT_EQ(shown.status, 1) << shown.errors;
    EXPECT_NE(shown.output.find("green\t" + folder_ + "/Green.app\n"), std::string::npos)
        << "the badges are still shown: " << shown.output;
    const auto said = shown.errors.find("finder: verdicts not saved: ");
    ASSERT_NE(said, std::string::npos) << shown.errors;
    const auto line = shown.errors.substr(said, shown.errors.find('\n', said) - said);
    EXPECT_NE(line.find(folder_ + "/Green.app, "), std::string::npos) << line;
    EXPECT_NE(line.find(folder_ + "/Line\\nFeed.app, "), std::string::npos) << "one line whatever a name holds";
    EXPECT_TRUE(line.ends_with(", and 2 more bundles")) << "12 bundles, 10 named: " << line;
}

}  // namespace
