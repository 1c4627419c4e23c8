// The file manager on a small tree built by each test: listings, attributes
// and sizes of entries themselves (links not followed), folder creation,
// links, removal and moves, and the errors they report.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Error.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;
namespace fs = std::filesystem;

namespace {

// A temporary folder holding:
//   ten.txt            10 bytes
//   .hidden            empty
//   sub/               a folder with sub/inner.txt (3 bytes)
//   link -> ten.txt    a link whose target name is 7 bytes long
//   dangling -> nowhere
class FileManagerTest : public testing::Test {
protected:
    void SetUp() override {
        write("ten.txt", "0123456789");
        write(".hidden", "");
        fs::create_directory(root_ / "sub");
        write("sub/inner.txt", "abc");
        fs::create_symlink("ten.txt", root_ / "link");
        fs::create_symlink("nowhere", root_ / "dangling");
    }
    void write(const std::string& name, const std::string& contents) {
        std::ofstream(root_ / name, std::ios::binary) << contents;
    }
    Ref<String> path(const std::string& name = "") const {
        return String::withUTF8(name.empty() ? root_.string() : (root_ / name).string());
    }

    const Ref<FileManager> manager_ = FileManager::defaultManager();
    const testing_support::TemporaryFolder folder_;
    const fs::path root_ = folder_.path();
};

// The members' bytes, as the file system has them.
std::vector<std::string> sortedTexts(const Ref<Array>& array) {
    std::vector<std::string> texts;
    for (const auto& object : *array) texts.push_back(fileSystemRepresentation(cast<String>(object)).value_or("?"));
    std::sort(texts.begin(), texts.end());
    return texts;
}

// The Cocoa code and the errno under it.
std::pair<long, long> codes(const Ref<Error>& error) {
    if (!error) return {0, 0};
    EXPECT_EQ(utf8(error->domain()), "NSCocoaErrorDomain");
    const auto underlying =
        error->userInfo() ? error->userInfo()->objectForKeyAs<Error>(u"NSUnderlyingError") : nullptr;
    if (underlying) {
        EXPECT_EQ(utf8(underlying->domain()), "NSPOSIXErrorDomain");
    }
    return {error->code(), underlying ? underlying->code() : 0};
}

TEST_F(FileManagerTest, ListingHoldsEveryNameButDotAndDotDot) {
    write("\xff not UTF-8", "");
    const auto names = manager_->contentsOfDirectoryAtPath(path());
    ASSERT_TRUE(names);
    EXPECT_EQ(sortedTexts(names),
              (std::vector<std::string>{".hidden", "dangling", "link", "sub", "ten.txt", "\xff not UTF-8"}));

    fs::create_directory(root_ / "empty");
    const auto empty = manager_->contentsOfDirectoryAtPath(path("empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->count(), 0u);
}

TEST_F(FileManagerTest, ListingWhatIsNoFolderFailsWithTheSystemsReason) {
    struct Case {
        const char* name;
        std::pair<long, long> codes;
    };
    const Case cases[] = {
        {"missing", {NSFileReadNoSuchFileError, ENOENT}},
        {"ten.txt", {NSFileReadUnknownError, ENOTDIR}},
        {"dangling", {NSFileReadNoSuchFileError, ENOENT}},
    };
    for (const auto& c : cases) {
        Ref<Error> error;
        EXPECT_FALSE(manager_->contentsOfDirectoryAtPath(path(c.name), &error)) << c.name;
        EXPECT_EQ(codes(error), c.codes) << c.name;
        EXPECT_FALSE(manager_->contentsOfDirectoryAtPath(path(c.name))) << c.name;
        Ref<Error> recursiveError;
        EXPECT_FALSE(manager_->subpathsOfDirectoryAtPath(path(c.name), &recursiveError)) << c.name;
        EXPECT_EQ(codes(recursiveError), c.codes) << c.name;
    }
}

TEST_F(FileManagerTest, SubpathsListEveryEntryBelowAndStopAtLinks) {
    write("sub/\xe9t\xe9.txt", "latin-1");
    const auto subpaths = manager_->subpathsOfDirectoryAtPath(path());
    ASSERT_TRUE(subpaths);
    EXPECT_EQ(sortedTexts(subpaths), (std::vector<std::string>{".hidden", "dangling", "link", "sub", "sub/inner.txt",
                                                               "sub/\xe9t\xe9.txt", "ten.txt"}));
}

TEST_F(FileManagerTest, AttributesDescribeTheEntryItselfNotALinksTarget) {
    struct stat folder;
    ASSERT_EQ(::lstat((root_ / "sub").c_str(), &folder), 0);
    struct Case {
        const char* name;
        std::uint64_t size;
        std::u16string_view type;
    };
    const Case cases[] = {
        {"ten.txt", 10, NSFileTypeRegular},
        {".hidden", 0, NSFileTypeRegular},
        {"link", 7, NSFileTypeSymbolicLink},
        {"dangling", 7, NSFileTypeSymbolicLink},
        {"sub", static_cast<std::uint64_t>(folder.st_size), NSFileTypeDirectory},
    };
    for (const auto& c : cases) {
        const auto attributes = manager_->attributesOfItemAtPath(path(c.name));
        ASSERT_TRUE(attributes) << c.name;
        EXPECT_EQ(attributes->objectForKeyAs<Number>(NSFileSize)->unsignedIntegerValue(), c.size) << c.name;
        EXPECT_EQ(attributes->objectForKeyAs<String>(NSFileType)->view(), c.type) << c.name;
        EXPECT_EQ(manager_->sizeOfItemAtPath(path(c.name)), c.size) << c.name;
    }
}

TEST_F(FileManagerTest, AttributesCarryPermissionsAndModificationDate) {
    fs::permissions(root_ / "ten.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const struct timespec times[2] = {{1'500'000'000, 250'000'000}, {1'714'571'110, 500'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / "ten.txt").c_str(), times, 0), 0);
    const auto attributes = manager_->attributesOfItemAtPath(path("ten.txt"));
    ASSERT_TRUE(attributes);
    EXPECT_EQ(attributes->objectForKeyAs<Number>(NSFilePosixPermissions)->unsignedIntegerValue(), 0640u);
    EXPECT_DOUBLE_EQ(attributes->objectForKeyAs<Date>(NSFileModificationDate)->timeIntervalSince1970(), 1714571110.5);
}

TEST_F(FileManagerTest, WhatCannotBeExaminedHasNoAttributesAndSizeZero) {
    write("a", "some bytes");
    const Ref<String> cases[] = {
        path("missing"),
        path("ten.txt/below a file"),
        // The path must not be cut at U+0000 and so name the file "a".
        String::withUnits(path("a")->units() + u'\0' + u"b"),
        nullptr,
    };
    for (const auto& c : cases) {
        Ref<Error> error;
        EXPECT_FALSE(manager_->attributesOfItemAtPath(c, &error)) << utf8(c);
        EXPECT_TRUE(error) << utf8(c);
        EXPECT_EQ(manager_->sizeOfItemAtPath(c), 0u) << utf8(c);
        EXPECT_FALSE(manager_->fileExistsAtPath(c)) << utf8(c);
    }
}

TEST_F(FileManagerTest, ExistenceFollowsLinks) {
    fs::create_directory_symlink("sub", root_ / "folder link");
    struct Case {
        const char* name;
        bool exists;
        bool isDirectory;
    };
    const Case cases[] = {
        {"ten.txt", true, false},    {"sub", true, true},        {"link", true, false},
        {"folder link", true, true}, {"dangling", false, false}, {"missing", false, false},
    };
    for (const auto& c : cases) {
        bool isDirectory = !c.isDirectory;
        EXPECT_EQ(manager_->fileExistsAtPath(path(c.name), &isDirectory), c.exists) << c.name;
        if (c.exists) {
            EXPECT_EQ(isDirectory, c.isDirectory) << c.name;
        }
        EXPECT_EQ(manager_->isReadableFileAtPath(path(c.name)), c.exists) << c.name;
        EXPECT_EQ(manager_->isWritableFileAtPath(path(c.name)), c.exists) << c.name;
    }
}

TEST_F(FileManagerTest, FolderCreationWithAndWithoutIntermediates) {
    struct Case {
        const char* name;
        bool intermediates;
        bool created;
        std::pair<long, long> codes;
    };
    // In order: a row sees the folders the rows before it made.
    const Case cases[] = {
        {"new", false, true, {0, 0}},
        {"a/b/c", false, false, {NSFileNoSuchFileError, ENOENT}},
        {"a/b/c", true, true, {0, 0}},
        {"sub", false, false, {NSFileWriteFileExistsError, EEXIST}},
        {"sub", true, true, {0, 0}},
        {"sub/x//y/", true, true, {0, 0}},
        {"ten.txt", true, false, {NSFileWriteFileExistsError, EEXIST}},
        {"ten.txt/deeper", true, false, {NSFileWriteUnknownError, ENOTDIR}},
    };
    for (const auto& c : cases) {
        Ref<Error> error;
        EXPECT_EQ(manager_->createDirectoryAtPath(path(c.name), c.intermediates, nullptr, &error), c.created)
            << c.name << " " << c.intermediates;
        EXPECT_EQ(codes(error), c.codes) << c.name << " " << c.intermediates;
        if (c.created) {
            EXPECT_TRUE(fs::is_directory(root_ / c.name)) << c.name;
        }
    }
}

TEST_F(FileManagerTest, FolderCreationAtURLsAndWithPermissions) {
    const auto attributes =
        Dictionary::withEntries({{String::withUnits(u"NSFilePosixPermissions"), Number::numberWithInteger(0700)}});
    EXPECT_TRUE(manager_->createDirectoryAtURL(URL::fileURLWithPath(path("p/q")), true, attributes));
    for (const char* name : {"p", "p/q"})
        EXPECT_EQ(fs::status(root_ / name).permissions() & fs::perms::mask, fs::perms::owner_all) << name;

    Ref<Error> error;
    EXPECT_FALSE(
        manager_->createDirectoryAtURL(URL::URLWithString(u"https://example.com/folder"_s), true, nullptr, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSFileWriteUnsupportedSchemeError);
}

TEST_F(FileManagerTest, LinksAreMadeAndReadAsTheyStand) {
    const std::string target = "../some where/\xc3\xa9t\xc3\xa9";
    ASSERT_TRUE(manager_->createSymbolicLinkAtPath(path("new link"), String::withUTF8(target)));
    EXPECT_EQ(utf8(manager_->destinationOfSymbolicLinkAtPath(path("new link"))), target);
    EXPECT_EQ(utf8(manager_->destinationOfSymbolicLinkAtPath(path("link"))), "ten.txt");

    const std::string latin1Target = "caf\xe9";
    ASSERT_EQ(::symlink(latin1Target.c_str(), (root_ / "latin-1 link").c_str()), 0);
    EXPECT_EQ(fileSystemRepresentation(manager_->destinationOfSymbolicLinkAtPath(path("latin-1 link"))), latin1Target);

    const std::string longTarget(3000, 'x');
    ASSERT_TRUE(manager_->createSymbolicLinkAtPath(path("long link"), String::withUTF8(longTarget)));
    EXPECT_EQ(utf8(manager_->destinationOfSymbolicLinkAtPath(path("long link"))), longTarget);

    Ref<Error> error;
    EXPECT_FALSE(manager_->destinationOfSymbolicLinkAtPath(path("ten.txt"), &error));
    EXPECT_EQ(codes(error), (std::pair<long, long>{NSFileReadUnknownError, EINVAL}));
    EXPECT_FALSE(manager_->createSymbolicLinkAtPath(path("link"), path("ten.txt"), &error));
    EXPECT_EQ(codes(error), (std::pair<long, long>{NSFileWriteFileExistsError, EEXIST}));
}

TEST_F(FileManagerTest, RemovalTakesAFolderWithItsContentsButNeverFollowsALink) {
    fs::create_directories(root_ / "tree/deep/deeper");
    write("tree/deep/deeper/file", "x");
    fs::create_directory_symlink(root_ / "sub", root_ / "tree/deep/link to sub");
    EXPECT_TRUE(manager_->removeItemAtPath(path("tree")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "tree")));
    EXPECT_TRUE(fs::exists(root_ / "sub/inner.txt"));

    EXPECT_TRUE(manager_->removeItemAtPath(path("link")));
    EXPECT_TRUE(fs::exists(root_ / "ten.txt"));

    Ref<Error> error;
    EXPECT_FALSE(manager_->removeItemAtPath(path("missing"), &error));
    EXPECT_EQ(codes(error), (std::pair<long, long>{NSFileNoSuchFileError, ENOENT}));
}

TEST_F(FileManagerTest, MovingNeverReplacesTheDestination) {
    EXPECT_TRUE(manager_->moveItemAtPath(path("ten.txt"), path("moved.txt")));
    EXPECT_EQ(fs::file_size(root_ / "moved.txt"), 10u);
    EXPECT_FALSE(fs::exists(root_ / "ten.txt"));

    Ref<Error> error;
    EXPECT_FALSE(manager_->moveItemAtPath(path("moved.txt"), path(".hidden"), &error));
    EXPECT_EQ(codes(error), (std::pair<long, long>{NSFileWriteFileExistsError, EEXIST}));
    EXPECT_EQ(fs::file_size(root_ / "moved.txt"), 10u);
    EXPECT_EQ(fs::file_size(root_ / ".hidden"), 0u);
}

TEST_F(FileManagerTest, PathTextsAndTheirBytes) {
    EXPECT_EQ(utf8(manager_->currentDirectoryPath()), fs::current_path().string());
    const std::string valid = "/tmp/caf\xc3\xa9";
    EXPECT_EQ(utf8(manager_->stringWithFileSystemRepresentation(valid.data(), valid.size())), valid);
    const auto notUTF8 = manager_->stringWithFileSystemRepresentation("/tmp/\xff", 6);
    ASSERT_TRUE(notUTF8);
    EXPECT_EQ(notUTF8->view(), u"/tmp/\xdcff");
    EXPECT_EQ(fileSystemRepresentation(notUTF8), "/tmp/\xff");
    EXPECT_EQ(fileSystemRepresentation(String::withUTF8(valid)), valid);
    EXPECT_FALSE(fileSystemRepresentation(String::withUnits(u"/tmp/\xd800")));
    EXPECT_FALSE(fileSystemRepresentation(nullptr));
}

}  // namespace
