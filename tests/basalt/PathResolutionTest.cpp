// Expanding "~" and resolving links with the system folders kept under
// "/private": both spellings of a file under /tmp give the same answer, and
// only paths inside /etc, /tmp and /var get the prefix.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern/PathResolution.hpp"
#include "platform/foundation/String.hpp"

using namespace basalt;
namespace fs = std::filesystem;

namespace {

std::string text(const ns::Ref<ns::String>& value) { return value ? ns::utf8(value) : "(absent)"; }
ns::Ref<ns::String> path(const std::string& text) { return ns::String::withUTF8(text); }

TEST(Expanded, ReplacesTheLeadingTildeWithTheHomeFolder) {
    const char* home = std::getenv("HOME");
    ASSERT_TRUE(home && *home);
    EXPECT_EQ(text(expanded(path("~/Documents"))), (fs::path(home) / "Documents").string());
    EXPECT_EQ(text(expanded(path("Documents/~"))), "Documents/~");
    EXPECT_EQ(expanded(nullptr), nullptr);
}

// A folder made directly under /tmp, whatever TMPDIR says, holding file and
// link -> file, and here -> /tmp/<folder>.
class ResolvingWithPrivatePrefix : public testing::Test {
protected:
    void SetUp() override {
        if (fs::is_symlink("/tmp")) GTEST_SKIP() << "/tmp is a link here, so nothing resolves to a path under it";
        std::string pattern = "/tmp/private-prefix-XXXXXX";
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        folder_ = pattern;
        std::ofstream(folder_ + "/file") << "x";
        fs::create_symlink("file", folder_ + "/link");
        fs::create_symlink(folder_,
                           fs::path(folder_).parent_path() / (fs::path(folder_).filename().string() + "-here"));
    }
    void TearDown() override {
        if (folder_.empty()) return;
        fs::remove(folder_ + "-here");
        fs::remove_all(folder_);
    }
    std::string resolved(const std::string& given) const {
        return text(stringByResolvingSymlinksInPathFixed(path(given)));
    }

    std::string folder_;
};

TEST_F(ResolvingWithPrivatePrefix, AFileUnderTmpGetsThePrefixInEitherSpelling) {
    const std::string answer = "/private" + folder_ + "/file";
    EXPECT_EQ(resolved(folder_ + "/file"), answer);
    EXPECT_EQ(resolved(folder_ + "/link"), answer);
    EXPECT_EQ(resolved(folder_ + "-here/./link"), answer);
    if (!fs::exists("/private" + folder_)) {
        EXPECT_EQ(resolved("/private" + folder_ + "/file"), answer);
    }
}

TEST_F(ResolvingWithPrivatePrefix, OnlyPathsInsideTheThreeFoldersGetThePrefix) {
    struct Case {
        const char* given;
        const char* answer;
    };
    const Case cases[] = {
        {"/tmp", "/tmp"},  // the folder itself: no final "/", so no match
        {"/tmp/", "/tmp"},
        {"/var/pelloray-none/a/../b", "/private/var/pelloray-none/b"},
        {"/etc/pelloray-none", "/private/etc/pelloray-none"},
        {"/srv/pelloray-none/../x", "/srv/x"},
        {"/tmpfiles/x", "/tmpfiles/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolved(c.given), c.answer) << c.given;
    EXPECT_EQ(stringByResolvingSymlinksInPathFixed(nullptr), nullptr);
}

}  // namespace
