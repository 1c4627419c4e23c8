// Tilde expansion from the environment and the user database, and link
// resolution: chains, relative and absolute targets, ".." after a link,
// loops, and the "/private" prefix that gives way to the shorter path.
#include <pwd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/PathResolution.hpp"
#include "platform/foundation/String.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;
namespace fs = std::filesystem;

using testing_support::ScopedVariable;

namespace {

std::string text(const Ref<String>& path) { return path ? utf8(path) : "(absent)"; }
Ref<String> path(const std::string& text) { return String::withUTF8(text); }

std::string homeOf(const char* user) {
    const passwd* entry = ::getpwnam(user);
    return entry ? entry->pw_dir : "";
}

TEST(TildeExpansion, ReplacesALeadingTildeOrTildeUser) {
    const ScopedVariable home("HOME", "/home/someone");
    const std::string root = homeOf("root");
    ASSERT_FALSE(root.empty()) << "the user database has no root";
    struct Case {
        const char* path;
        std::string expanded;
    };
    const Case cases[] = {
        {"~", "/home/someone"},
        {"~/", "/home/someone"},
        {"~/Library//Preferences/", "/home/someone/Library/Preferences"},
        {"~root", root},
        {"~root/notes.txt", root + "/notes.txt"},
        {"~no-such-user-pelloray/x", "~no-such-user-pelloray/x"},
        {"/srv/~/x", "/srv/~/x"},
        {"a~", "a~"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(text(stringByExpandingTildeInPath(path(c.path))), c.expanded) << c.path;
    EXPECT_EQ(stringByExpandingTildeInPath(nullptr), nullptr);
}

// T/real/file, T/deep/inner/; links: link -> real, chain -> link,
// absolute -> T/real, jump -> deep/inner, loop-a <-> loop-b, and
// via-private -> /private<T>/real.
class LinkResolution : public testing::Test {
protected:
    void SetUp() override {
        root_ = fs::canonical(folder_.path());
        fs::create_directories(root_ / "real");
        fs::create_directories(root_ / "deep/inner");
        std::ofstream(root_ / "real/file") << "x";
        fs::create_symlink("real", root_ / "link");
        fs::create_symlink("link", root_ / "chain");
        fs::create_symlink(root_ / "real", root_ / "absolute");
        fs::create_symlink("deep/inner", root_ / "jump");
        fs::create_symlink("loop-b", root_ / "loop-a");
        fs::create_symlink("loop-a", root_ / "loop-b");
        fs::create_symlink("/private" + (root_ / "real").string(), root_ / "via-private");
    }

    std::string at(const std::string& relative) const { return root_.string() + "/" + relative; }
    std::string resolved(const std::string& given) const { return text(stringByResolvingSymlinksInPath(path(given))); }

    const testing_support::TemporaryFolder folder_;
    fs::path root_;
};

TEST_F(LinkResolution, FollowsEveryLinkAndTidiesTheComponents) {
    struct Case {
        std::string given;
        std::string resolved;
    };
    const Case cases[] = {
        {at("link/file"), at("real/file")},
        {at("chain/./file"), at("real/file")},
        {at("absolute/file"), at("real/file")},
        {at("/real//file/"), at("real/file")},
        {at("jump/.."), at("deep")},  // the real parent, not the link's folder
        {at("real/../link/file"), at("real/file")},
        {at("missing/x/../y"), at("missing/y")},
        {"/", "/"},
        {"no-such-folder/../x", "no-such-folder/../x"},  // a relative path keeps ".."
    };
    for (const auto& c : cases) EXPECT_EQ(resolved(c.given), c.resolved) << c.given;
}

TEST_F(LinkResolution, ExpandsTheTildeFirst) {
    const ScopedVariable home("HOME", root_.string());
    EXPECT_EQ(resolved("~/chain/file"), at("real/file"));
}

TEST_F(LinkResolution, ALoopOfLinksComesBackUnchanged) {
    EXPECT_EQ(resolved(at("loop-a/file")), at("loop-a/file"));
    EXPECT_EQ(stringByResolvingSymlinksInPath(nullptr), nullptr);
}

TEST_F(LinkResolution, DropsAPrivatePrefixOnlyWhereTheShorterPathExists) {
    if (fs::exists("/private" + root_.string())) GTEST_SKIP() << "this system has its own /private" << root_;
    EXPECT_EQ(resolved("/private" + at("real/file")), at("real/file"));
    EXPECT_EQ(resolved(at("via-private/file")), at("real/file"));
    EXPECT_EQ(resolved("/private" + at("missing")), "/private" + at("missing"));
    EXPECT_EQ(resolved("/privateer" + at("real")), "/privateer" + at("real"));
}

}  // namespace
