// The standard folders from the XDG locations, with their fallbacks.
#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/StandardPaths.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;
using testing_support::ScopedVariable;

namespace {

class StandardFolders : public ::testing::Test {
protected:
    std::string search(NSSearchPathDirectory directory, bool expandTilde = true) const {
        const auto paths = NSSearchPathForDirectoriesInDomains(directory, NSUserDomainMask, expandTilde);
        return paths->count() == 1 ? utf8(paths->objectAtIndexAs<String>(0))
                                   : "<" + std::to_string(paths->count()) + ">";
    }
    void writeUserDirs(const std::string& lines) const {
        testing_support::writeFile(folder_.path() / ".config/user-dirs.dirs", lines);
    }

    testing_support::TemporaryFolder folder_;
    const std::string home_ = folder_.path().string();
    ScopedVariable homeVariable_{"HOME", home_};
    ScopedVariable configHome_{"XDG_CONFIG_HOME", nullptr};
    ScopedVariable dataHome_{"XDG_DATA_HOME", nullptr};
};

TEST_F(StandardFolders, FallBackToTheHomeFolderWithoutXDGSettings) {
    EXPECT_EQ(search(NSDocumentDirectory), home_ + "/Documents");
    EXPECT_EQ(search(NSDesktopDirectory), home_ + "/Desktop");
    EXPECT_EQ(search(NSApplicationSupportDirectory), home_ + "/.local/share");
    EXPECT_EQ(search(NSDocumentDirectory, false), "~/Documents");
}

TEST_F(StandardFolders, ComeFromTheUserDirsFileAndTheDataHome) {
    writeUserDirs(
        "# written by xdg-user-dirs-update\n"
        "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
        "XDG_DOCUMENTS_DIR=\"/srv/papers/\"\n");
    const ScopedVariable dataHome("XDG_DATA_HOME", "/var/data");
    EXPECT_EQ(search(NSDesktopDirectory), home_ + "/Schreibtisch");
    EXPECT_EQ(search(NSDesktopDirectory, false), "~/Schreibtisch");
    EXPECT_EQ(search(NSDocumentDirectory), "/srv/papers");
    EXPECT_EQ(search(NSDocumentDirectory, false), "/srv/papers");
    EXPECT_EQ(search(NSApplicationSupportDirectory), "/var/data");
}

TEST_F(StandardFolders, IgnoreEntriesTheXDGRulesDoNotAllow) {
    const ScopedVariable relativeDataHome("XDG_DATA_HOME", "relative/data");
    writeUserDirs(
        "XDG_DOCUMENTS_DIR=relative\n"
        "XDG_DOCUMENTS_DIR=\"Documents elsewhere\"\n"
        "#XDG_DESKTOP_DIR=\"/commented\"\n"
        "XDG_DESKTOP_DIR_X=\"/other/key\"\n");
    EXPECT_EQ(search(NSDocumentDirectory), home_ + "/Documents");
    EXPECT_EQ(search(NSDesktopDirectory), home_ + "/Desktop");
    EXPECT_EQ(search(NSApplicationSupportDirectory), home_ + "/.local/share");
}

TEST_F(StandardFolders, TheUserDirsFileIsFoundThroughTheConfigHome) {
    testing_support::writeFile(folder_.path() / "elsewhere/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
    const ScopedVariable configHome("XDG_CONFIG_HOME", home_ + "/elsewhere");
    EXPECT_EQ(search(NSDesktopDirectory), home_ + "/Desk");
}

TEST_F(StandardFolders, OnlyTheUserDomainHasFoldersAndURLsAreFolderURLs) {
    EXPECT_EQ(search(NSDocumentDirectory), home_ + "/Documents");
    EXPECT_EQ(
        NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSLocalDomainMask | NSSystemDomainMask, true)->count(),
        0u);
    const auto urls = URLsForDirectoryInDomains(NSApplicationSupportDirectory, NSUserDomainMask);
    ASSERT_EQ(urls->count(), 1u);
    EXPECT_EQ(utf8(urls->objectAtIndexAs<URL>(0)->absoluteString()), "file://" + home_ + "/.local/share/");
}

}  // namespace
