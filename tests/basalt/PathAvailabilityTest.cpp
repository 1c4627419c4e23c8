// Free names and the write probe: numbered variants beside taken names,
// links that count as taken, folders that refuse new files, and what the
// path forms do before the library has started.
#include <filesystem>

#include "Basalt/Foundation+Halvern/PathAvailability.hpp"
#include "basalt/FileTestTree.hpp"
#include "basalt/PathImmutability.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;
using basalt::testing::webURL;

namespace {

using PathAvailabilityTest = basalt::testing::TemporaryFolderTest;

std::string text(const ns::Ref<ns::String>& value) { return value ? ns::utf8(value) : "(absent)"; }

TEST_F(PathAvailabilityTest, UniqueFileCountsUpFromZeroBesideTakenNames) {
    write("report.pdf", "1");
    write("report-0.pdf", "2");
    write("notes", "3");
    link("draft.txt", "nowhere");
    struct Case {
        const char* name;
        const char* unique;
    };
    const Case cases[] = {
        {"report.pdf", "report-1.pdf"},
        {"free.pdf", "free.pdf"},
        {"notes", "notes-0."},         // no extension: the variants end in "."
        {"draft.txt", "draft-0.txt"},  // a link that leads nowhere still takes the name
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(uniqueFile(path(c.name))), native(c.unique)) << c.name;
        EXPECT_EQ(ns::utf8(uniqueFile(url(c.name))->path()), native(c.unique)) << c.name << " as a URL";
    }
    EXPECT_EQ(uniqueFile(ns::Ref<ns::String>()), nullptr);
    EXPECT_EQ(uniqueFile(webURL()), nullptr);
    EXPECT_EQ(uniqueFile(ns::Ref<ns::URL>()), nullptr);
}

TEST_F(PathAvailabilityTest, ANewNameInAWritableFolderIsWriteableAndLeftEmpty) {
    EXPECT_TRUE(isWriteablePath(path("new.txt")));
    EXPECT_TRUE(isWriteablePath(url("new-by-url.txt")));
    EXPECT_TRUE(std::filesystem::is_empty(root_)) << "the probe file is removed again";
}

TEST_F(PathAvailabilityTest, ATakenNameIsNeverWriteableAndStaysAsItWas) {
    write("existing.txt", "keep me");
    makeFolder("folder");
    link("dangling", "nowhere");
    for (const char* name : {"existing.txt", "folder", "dangling", "missing-folder/new.txt"}) {
        EXPECT_FALSE(isWriteablePath(path(name))) << name;
        EXPECT_FALSE(isWriteablePath(url(name))) << name << " as a URL";
    }
    EXPECT_EQ(testing_support::readFile(root_ / "existing.txt"), "keep me");
    EXPECT_TRUE(std::filesystem::is_symlink(root_ / "dangling"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "nowhere"));
    EXPECT_FALSE(isWriteablePath(ns::Ref<ns::String>()));
    EXPECT_FALSE(isWriteablePath(webURL()));
    EXPECT_FALSE(isWriteablePath(ns::Ref<ns::URL>()));
}

TEST_F(PathAvailabilityTest, AFolderThatRefusesNewFilesIsNotWriteable) {
    makeFolder("locked");
    const basalt::testing::UnwritableFolder locked(root_ / "locked");
    if (!locked.refuses()) GTEST_SKIP() << basalt::testing::kCannotRefuseWrites;
    EXPECT_FALSE(isWriteablePath(path("locked/new.txt")));
    EXPECT_FALSE(isWriteablePath(url("locked/new.txt")));
}

// These run in a fresh process in which the library has not started.
class PathAvailabilityBeforeStartUpTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PathAvailabilityBeforeStartUpTest, UniqueFileStopsNamingFileManager) {
    EXPECT_DEATH(uniqueFile(ns::String::withUTF8("/tmp/report.pdf")),
                 "Assertion failed: \\(fileManager\\), function uniqueFile, file Basalt/Foundation\\+Halvern");
}

}  // namespace
