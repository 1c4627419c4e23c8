// Existence, kind and size of single items by path and by URL, and what the
// path forms do before the library has started.
#include <sys/stat.h>

#include "Basalt/Foundation+Halvern/FileAttributes.hpp"
#include "Basalt/Foundation+Halvern/FileContents.hpp"
#include "Basalt/Foundation+Halvern/FileListings.hpp"
#include "Basalt/Foundation+Halvern/FileTreeSizes.hpp"
#include "basalt/FileTestTree.hpp"
#include "platform/foundation/Data.hpp"

using namespace basalt;
using basalt::testing::webURL;

namespace {

// The size lstat records for the entry itself.
std::uint64_t ownSize(const std::string& path) {
    struct stat status;
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return static_cast<std::uint64_t>(status.st_size);
}

// ten.txt (10 bytes), folder/, link -> ten.txt, folder-link -> folder,
// dangling -> nowhere.
class FileAttributesTest : public basalt::testing::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        write("ten.txt", "0123456789");
        makeFolder("folder");
        link("link", "ten.txt");
        link("folder-link", "folder");
        link("dangling", "nowhere");
    }
};

TEST_F(FileAttributesTest, ExistenceCountsALinkByItsTarget) {
    struct Case {
        const char* name;
        bool exists;
    };
    const Case cases[] = {
        {"ten.txt", true},     {"folder", true},    {"link", true},
        {"folder-link", true}, {"dangling", false}, {"missing", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fileExists(path(c.name)), c.exists) << c.name;
        EXPECT_EQ(fileExists(url(c.name)), c.exists) << c.name << " as a URL";
    }
    EXPECT_FALSE(fileExists(webURL()));
    EXPECT_FALSE(fileExists(ns::Ref<ns::String>()));
    EXPECT_FALSE(fileExists(ns::Ref<ns::URL>()));
}

TEST_F(FileAttributesTest, SizesAreOfTheItemItself) {
    EXPECT_EQ(fileSize(path("ten.txt")), 10u);
    EXPECT_EQ(fileSize(path("link")), 7u) << "the link's own size: its target name";
    EXPECT_EQ(fileSize(path("folder")), ownSize(native("folder"))) << "the folder entry's own size";
    EXPECT_EQ(fileSize(path("missing")), 0u);
    EXPECT_EQ(fileSize(ns::Ref<ns::String>()), 0u);

    EXPECT_EQ(fileSize(url("ten.txt")), 10u);
    EXPECT_EQ(fileSize(url("link")), 7u);
    EXPECT_EQ(fileSize(url("folder")), 0u) << "a folder has no file-size value";
    EXPECT_EQ(fileSize(url("missing")), 0u);
    EXPECT_EQ(fileSize(webURL()), 0u);
    EXPECT_EQ(fileSize(ns::Ref<ns::URL>()), 0u);
}

TEST_F(FileAttributesTest, OnlyAFolderItselfIsADirectory) {
    EXPECT_TRUE(fileIsDirectory(url("folder")));
    EXPECT_FALSE(fileIsDirectory(url("folder-link")));
    EXPECT_FALSE(fileIsDirectory(url("ten.txt")));
    EXPECT_FALSE(fileIsDirectory(url("missing")));
    EXPECT_FALSE(fileIsDirectory(webURL()));
    EXPECT_FALSE(fileIsDirectory(ns::Ref<ns::URL>()));
}

// These run in a fresh process in which the library has not started.
class FileAttributesBeforeStartUpTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FileAttributesBeforeStartUpTest, FileExistsOnAPathStopsNamingFileManager) {
    EXPECT_DEATH(fileExists(ns::String::withUTF8("/")),
                 "Assertion failed: \\(fileManager\\), function fileExists, file Basalt/Foundation\\+Halvern");
}

TEST_F(FileAttributesBeforeStartUpTest, OtherOperationsActOnNothingAndTheURLFormsStillWork) {
    EXPECT_EXIT(
        {
            const auto root = ns::String::withUTF8("/");
            const bool actOnNothing = !fileExists(ns::Ref<ns::String>()) && fileSize(root) == 0 && !dirContents(root) &&
                                      !dirContentsRecursive(root) && directorySize(root) == 0;
            const bool urlFormsWork =
                fileExists(ns::URL::fileURLWithPath(root)) && fileIsDirectory(ns::URL::fileURLWithPath(root));
            const bool readsWork = contents(ns::String::withUTF8("/proc/self/stat")) != nullptr;
            std::exit(actOnNothing && urlFormsWork && readsWork ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
