// Expanding "~" and resolving links with the system folders named under
// "/private" where the system keeps them there: in the platform's layout
// both spellings of a file under /tmp give the /private path, elsewhere the
// answer is the real path.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern/PathResolution.hpp"
#include "platform/foundation/String.hpp"
#include "support/ChildTest.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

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

struct Case {
    std::string given;
    std::string answer;
};

std::string resolved(const std::string& given) { return text(stringByResolvingSymlinksInPathFixed(path(given))); }

// Without /private/etc, /tmp or /var (as on most Linux systems) nothing gets
// the prefix, which would name nothing there. The folder lies directly under
// /tmp, whatever TMPDIR says, holding file and link -> file, and beside it
// the link <folder>-here -> <folder>.
TEST(ResolvingWithoutPrivateFolders, AnswersTheRealPath) {
    if (fs::exists("/private")) GTEST_SKIP() << "this system has a /private folder";
    if (fs::is_symlink("/tmp")) GTEST_SKIP() << "/tmp is a link here, so nothing resolves to a path under it";
    const testing_support::ScopedVariable underTmp("TMPDIR", "/tmp");
    const testing_support::TemporaryFolder folder;
    const std::string real = folder.path().string();
    testing_support::writeFile(folder / "file", "x");
    fs::create_symlink("file", folder / "link");
    fs::create_symlink(real, real + "-here");
    const Case cases[] = {
        {real + "/file", real + "/file"},
        {real + "/link", real + "/file"},
        {real + "-here/./link", real + "/file"},
        {"/tmp", "/tmp"},
        {"/tmp/", "/tmp"},
        {"/var/pelloray-none/a/../b", "/var/pelloray-none/b"},
        {"/etc/pelloray-none", "/etc/pelloray-none"},
        {"/srv/pelloray-none/../x", "/srv/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolved(c.given), c.answer) << c.given;
    fs::remove(real + "-here");
    EXPECT_EQ(stringByResolvingSymlinksInPathFixed(nullptr), nullptr);
}

// The layouts below are made in a folder that a child process takes as its
// root (chroot), so they never touch the real system's folders.
void resolveInLayout(const char* layout, const Case* cases, std::size_t count) {
    const char* root = std::getenv(layout);
    if (!root) GTEST_SKIP() << "run by the tests of private folders";
    ASSERT_EQ(::chroot(root), 0);
    ASSERT_EQ(::chdir("/"), 0);
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(resolved(cases[i].given), cases[i].answer) << cases[i].given;
}

// The platform's: /etc, /tmp and /var are links into /private.
TEST(PrivateLayoutChild, PlatformLayout) {
    const Case cases[] = {
        {"/tmp/file", "/private/tmp/file"},
        {"/private/tmp/file", "/private/tmp/file"},
        {"/tmp/link", "/private/tmp/file"},
        {"/tmp", "/tmp"},
        {"/var/none/a/../b", "/private/var/none/b"},
        {"/etc/none", "/private/etc/none"},
        {"/srv/x", "/srv/x"},
    };
    resolveInLayout("PELLORAY_PLATFORM_LAYOUT", cases, std::size(cases));
}

// A /private/tmp that is some other folder than /tmp.
TEST(PrivateLayoutChild, UnrelatedPrivateFolder) {
    const Case cases[] = {{"/tmp/file", "/tmp/file"}};
    resolveInLayout("PELLORAY_UNRELATED_LAYOUT", cases, std::size(cases));
}

class ResolvingInLayouts : public testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "a root of its own for a child process needs root";
    }

    // Runs the child test in the layout; its new root has no /proc, which the
    // leak checker of sanitizer builds needs at exit, so the child runs
    // without it.
    int resolveInChild(const std::string& test, const std::string& layoutVariable) const {
        return testing_support::runTestInChild(
            test, {layoutVariable + "=" + root_.path().string(), "ASAN_OPTIONS=detect_leaks=0"});
    }

    const testing_support::TemporaryFolder root_;
};

TEST_F(ResolvingInLayouts, ThePlatformsLayoutGetsThePrefix) {
    for (const char* folder : {"etc", "tmp", "var"}) {
        fs::create_directories(root_ / "private" / folder);
        fs::create_symlink(std::string("private/") + folder, root_ / folder);
    }
    testing_support::writeFile(root_ / "private/tmp/file", "x");
    fs::create_symlink("file", root_ / "private/tmp/link");
    EXPECT_EQ(resolveInChild("PrivateLayoutChild.PlatformLayout", "PELLORAY_PLATFORM_LAYOUT"), 0);
}

TEST_F(ResolvingInLayouts, AnUnrelatedPrivateFolderGetsNoPrefix) {
    testing_support::writeFile(root_ / "tmp/file", "x");
    testing_support::writeFile(root_ / "private/tmp/file", "y");
    EXPECT_EQ(resolveInChild("PrivateLayoutChild.UnrelatedPrivateFolder", "PELLORAY_UNRELATED_LAYOUT"), 0);
}

}  // namespace
