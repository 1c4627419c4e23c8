// The module's provider without the browser: questions asked on a thread
// that runs a GLib main context are answered there, later, with the emblem
// of each badge, while the extension runs as its own process; the answers
// asked ahead for the rest of a folder, in hand at once unless the bundle
// changed, within their bound; the extension's death, its absence and the
// provider's end.
#include <glib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "integrations/nautilus/BadgeProvider.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

namespace {

using namespace std::chrono_literals;
using pelloray::nautilus::BadgeProvider;

class BadgeProviderTest : public ::testing::Test {
protected:
    BadgeProviderTest() : context_(g_main_context_new()) {}
    ~BadgeProviderTest() override { g_main_context_unref(context_); }

    // Asks for path; its answer lands in emblems_.
    BadgeProvider::Ticket ask(BadgeProvider& provider, const std::string& path) {
        return provider.ask(path, [this, path](const std::string& emblem) {
            EXPECT_EQ(emblems_.count(path), 0U) << path << " answered twice";
            emblems_[path] = emblem;
        });
    }

    // Runs the context until done() or the limit; answers whether done().
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < deadline)
            if (!g_main_context_iteration(context_, FALSE)) std::this_thread::sleep_for(1ms);
        return done();
    }

    testing_support::TemporaryFolder home_;
    // The extension's verdicts and support folder stay in the test's home.
    testing_support::ScopedVariable homeVariable_{"HOME", home_.path().c_str()};
    GMainContext* context_;
    std::map<std::string, std::string> emblems_;
};

TEST_F(BadgeProviderTest, TheDemosBundlesGetTheEmblemsOfTheirBadgesOnTheContext) {
    BadgeProvider provider(EXTENSION_BUNDLE, context_);
    const std::string demo = DEMO_FOLDER;
    const std::map<std::string, std::string> expected = {
        {demo + "/Sandboxed.app", "emblem-pelloray-green"},
        {demo + "/Signed.app", "emblem-pelloray-yellow"},
        {demo + "/Tampered.app", "emblem-pelloray-red"},
        {demo + "/Unsigned.app", "emblem-pelloray-red"},
        {demo + "/Utilities/Console.app", "emblem-pelloray-green"},
    };
    for (const auto& [path, emblem] : expected) ask(provider, path);
    // Asking never waits for the answer: nothing comes until the context runs.
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(emblems_.empty());
    EXPECT_EQ(provider.waiting(), expected.size());

    ASSERT_TRUE(runUntil([&] { return emblems_.size() == expected.size(); }));
    EXPECT_EQ(emblems_, expected);
    EXPECT_EQ(provider.waiting(), 0U);
}

// The test extension answers every bundle "green".
constexpr const char* kGreen = "emblem-pelloray-green";

TEST_F(BadgeProviderTest, TheFirstQuestionInAFolderPutsTheRestOfItsBundlesInHand) {
    testing_support::TemporaryFolder folder;
    std::vector<std::string> bundles;
    for (const char* name : {"A.app", "B.app", "C.app", "D.app"}) {
        std::filesystem::create_directories(folder / name / "Contents");
        bundles.push_back((folder / name).string());
    }
    std::filesystem::create_directory(folder / "Plain");
    testing_support::writeFile(folder / "File.app", "");
    BadgeProvider provider(TEST_EXTENSION_BUNDLE, context_);
    EXPECT_FALSE(provider.answerInHand(bundles[1]));

    ask(provider, bundles[0]);
    ASSERT_TRUE(runUntil([&] { return emblems_.size() == 1 && provider.answersHeld() == 3; }));
    EXPECT_EQ(emblems_[bundles[0]], kGreen);
    for (std::size_t i = 1; i < bundles.size(); ++i) EXPECT_EQ(provider.answerInHand(bundles[i]), kGreen) << i;
    // Each is given out once; items that are not bundles were never asked.
    EXPECT_FALSE(provider.answerInHand(bundles[1]));
    EXPECT_FALSE(provider.answerInHand((folder / "File.app").string()));
    EXPECT_EQ(provider.answersHeld(), 0U);
}

TEST_F(BadgeProviderTest, ABundleChangedSinceItWasAskedAheadIsAskedAgain) {
    testing_support::TemporaryFolder folder;
    const std::string demo = DEMO_FOLDER;
    for (const char* name : {"Sandboxed.app", "Signed.app"})
        std::filesystem::copy(demo + "/" + name, folder / name, std::filesystem::copy_options::recursive);
    const auto changed = (folder / "Signed.app").string();
    BadgeProvider provider(EXTENSION_BUNDLE, context_);
    ask(provider, (folder / "Sandboxed.app").string());
    ASSERT_TRUE(runUntil([&] { return emblems_.size() == 1 && provider.answersHeld() == 1; }));

    // Its Info.plist no longer matches its signature: the answer held
    // ("yellow") is not the bundle's any more.
    std::ofstream(folder / "Signed.app/Contents/Info.plist", std::ios::app) << "\n";
    EXPECT_FALSE(provider.answerInHand(changed));
    ask(provider, changed);
    ASSERT_TRUE(runUntil([&] { return emblems_.size() == 2; }));
    EXPECT_EQ(emblems_[changed], "emblem-pelloray-red");
}

TEST_F(BadgeProviderTest, TheAnswersAheadStayWithinTheirBoundAndRefillAsTheyAreTaken) {
    testing_support::TemporaryFolder folder;
    for (int i = 0; i < 10; ++i) std::filesystem::create_directories(folder / ("B" + std::to_string(i) + ".app"));
    // In the order of the folder's listing, as the browser asks.
    std::vector<std::string> bundles;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) bundles.push_back(entry.path());
    BadgeProvider provider(TEST_EXTENSION_BUNDLE, context_, BadgeProvider::Limits{3, std::chrono::seconds(20)});
    ask(provider, bundles[0]);
    ASSERT_TRUE(runUntil([&] { return emblems_.size() == 1 && provider.answersHeld() == 3; }));
    runUntil([] { return false; }, 1s);
    EXPECT_EQ(provider.answersHeld(), 3U);

    // The browser's way: in hand if it is, asked otherwise. Taking answers
    // makes room for more, asked ahead without a question.
    std::size_t inHand = 0;
    for (std::size_t i = 1; i < bundles.size(); ++i) {
        const auto& path = bundles[i];
        ASSERT_TRUE(runUntil([&] { return provider.answersHeld() > 0 || emblems_.size() + inHand == 10; }, 5s));
        if (const auto emblem = provider.answerInHand(path)) {
            EXPECT_EQ(*emblem, kGreen) << path;
            ++inHand;
        } else {
            ask(provider, path);
            ASSERT_TRUE(runUntil([&] { return emblems_.count(path) == 1; }));
        }
        EXPECT_LE(provider.answersHeld(), 3U);
    }
    EXPECT_EQ(inHand, 9U);
}

TEST_F(BadgeProviderTest, ACancelledQuestionIsNeverAnswered) {
    BadgeProvider provider(TEST_EXTENSION_BUNDLE, context_);
    const auto cancelled = ask(provider, "/x/Cancelled.app");
    ask(provider, "/x/Kept.app");
    provider.cancel(cancelled);
    ASSERT_TRUE(runUntil([&] { return emblems_.count("/x/Kept.app") == 1; }));
    // Give a late answer to the cancelled one every chance to show up.
    runUntil([] { return false; }, 1s);
    EXPECT_EQ(emblems_, (std::map<std::string, std::string>{{"/x/Kept.app", "emblem-pelloray-green"}}));
}

TEST_F(BadgeProviderTest, AnExtensionThatDiesIsStartedAgainOnceAndAskedAgain) {
    BadgeProvider provider(TEST_EXTENSION_BUNDLE, context_);
    const std::string dying = (home_ / "die-once").string();
    ask(provider, dying);
    ask(provider, "/x/After.app");
    ASSERT_TRUE(runUntil([&] { return emblems_.size() == 2; }));
    // The second process finds the item made and answers "red", whose image
    // the test extension does not have: no emblem.
    EXPECT_EQ(emblems_[dying], "");
    EXPECT_EQ(emblems_["/x/After.app"], "emblem-pelloray-green");
    EXPECT_TRUE(std::filesystem::exists(dying));
}

TEST_F(BadgeProviderTest, WithoutAnExtensionEveryQuestionIsAnsweredWithoutAnEmblem) {
    const struct {
        const char* what;
        std::string bundle;
        std::vector<std::string> firstPaths;  // the extension dies twice on "die"
    } cases[] = {
        {"no bundle", (home_ / "Missing.appex").string(), {"/x/A.app"}},
        {"dies a second time", TEST_EXTENSION_BUNDLE, {"/x/die", "/x/A.app"}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        emblems_.clear();
        BadgeProvider provider(each.bundle, context_);
        for (const auto& path : each.firstPaths) ask(provider, path);
        ASSERT_TRUE(runUntil([&] { return emblems_.size() == each.firstPaths.size(); }));
        // Later questions too, without an extension to wait for.
        ask(provider, "/x/Later.app");
        ASSERT_TRUE(runUntil([&] { return emblems_.size() == each.firstPaths.size() + 1; }, 5s));
        for (const auto& [path, emblem] : emblems_) EXPECT_EQ(emblem, "") << path;
    }
}

TEST_F(BadgeProviderTest, ItsEndCutsTheExtensionsWorkShortAndAnswersNothingMore) {
    const std::string tool = (home_ / "tool-slow").string();
    const auto started = std::chrono::steady_clock::now();
    {
        BadgeProvider provider(TEST_EXTENSION_BUNDLE, context_);
        ask(provider, tool);
        // The test extension makes the item once its 30-second tool runs.
        ASSERT_TRUE(runUntil([&] { return std::filesystem::exists(tool); }));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    runUntil([] { return false; }, 1s);
    EXPECT_TRUE(emblems_.empty());
}

}  // namespace
