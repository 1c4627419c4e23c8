// Directory sizes: only what is not a folder counts, links by their own size
// and never descended into, and nothing for what cannot be listed.
#include <sys/stat.h>

#include "Basalt/Foundation+Halvern/FileAttributes.hpp"
#include "Basalt/Foundation+Halvern/FileListings.hpp"
#include "Basalt/Foundation+Halvern/FileTreeSizes.hpp"
#include "basalt/FileTestTree.hpp"
#include "platform/foundation/Array.hpp"

using namespace basalt;
using basalt::testing::webURL;

namespace {

// a/ten.txt (10 bytes) and a/b/twenty.txt (20 bytes), and beside the tree a
// file of 1000 bytes that a link inside it points to.
class FileTreeSizesTest : public basalt::testing::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        write("tree/a/ten.txt", std::string(10, 'x'));
        write("tree/a/b/twenty.txt", std::string(20, 'y'));
        write("outside/big.bin", std::string(1000, 'z'));
    }
};

TEST_F(FileTreeSizesTest, FilesInNestedFoldersAddUpAndFoldersAddNothing) {
    EXPECT_EQ(directorySize(path("tree")), 30u);
    EXPECT_EQ(directorySize(url("tree")), 30u);
    EXPECT_EQ(directorySize(path("tree/")), 30u);
}

TEST_F(FileTreeSizesTest, ALinkInsideTheTreeAddsItsOwnSizeNotItsTargets) {
    const std::string toFile = native("outside/big.bin");
    const std::string toFolder = native("outside");
    link("tree/a/to-file", toFile);
    link("tree/to-folder", toFolder);
    EXPECT_EQ(directorySize(path("tree")), 30u + toFile.size() + toFolder.size());
}

TEST_F(FileTreeSizesTest, AReceiverThatIsALinkToAFolderIsMeasuredThroughIt) {
    link("tree-link", "tree");
    EXPECT_EQ(directorySize(path("tree-link")), 30u);
}

TEST_F(FileTreeSizesTest, SpecialFilesCountByTheirOwnSize) {
    ASSERT_EQ(::mkfifo(native("tree/a/pipe").c_str(), 0600), 0);
    EXPECT_EQ(directorySize(path("tree")), 30u) << "a FIFO is counted, not opened";
}

// The definition: the own sizes of the recursive listing's entries that are
// not folders.
TEST_F(FileTreeSizesTest, AgreesWithTheSumOverTheRecursiveListing) {
    write("tree/.hidden", "12345");
    write("tree/c/d/e/f.txt", std::string(333, 'q'));
    link("tree/c/dangling", "nowhere at all");
    const auto listing = dirContentsRecursiveAbsolute(path("tree"));
    ASSERT_TRUE(listing);
    std::uint64_t expected = 0;
    for (const auto& member : *listing) {
        const auto entry = ns::URL::fileURLWithPath(ns::cast<ns::String>(member));
        if (!fileIsDirectory(entry)) expected += fileSize(ns::cast<ns::String>(member));
    }
    EXPECT_EQ(directorySize(path("tree")), expected);
    EXPECT_EQ(expected, 30u + 5u + 333u + 14u);
}

TEST_F(FileTreeSizesTest, WhatCannotBeListedMeasuresZero) {
    makeFolder("empty");
    for (const std::string name : {"empty", "missing", "tree/a/ten.txt"}) {
        EXPECT_EQ(directorySize(path(name)), 0u) << name;
        EXPECT_EQ(directorySize(url(name)), 0u) << name;
    }
    EXPECT_EQ(directorySize(webURL()), 0u);
    EXPECT_EQ(directorySize(ns::Ref<ns::String>()), 0u);
    EXPECT_EQ(directorySize(ns::Ref<ns::URL>()), 0u);
}

TEST_F(FileTreeSizesTest, FileOrDirectorySizeMeasuresEachKindItsOwnWay) {
    EXPECT_EQ(fileOrDirectorySize(url("tree/a/ten.txt")), 10u);
    EXPECT_EQ(fileOrDirectorySize(url("tree")), 30u);
    EXPECT_EQ(fileOrDirectorySize(url("missing")), 0u);
    EXPECT_EQ(fileOrDirectorySize(webURL()), 0u);
    EXPECT_EQ(fileOrDirectorySize(ns::Ref<ns::URL>()), 0u);
}

}  // namespace
