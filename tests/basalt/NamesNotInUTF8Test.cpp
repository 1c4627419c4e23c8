// Names that are not UTF-8, end to end: found only through the listings,
// then sized, examined, opened, resolved and handed to a child process, each
// reaching the same item, byte for byte as it is on disk.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "Basalt/Foundation+Halvern/Digests.hpp"
#include "Basalt/Foundation+Halvern/FileAttributes.hpp"
#include "Basalt/Foundation+Halvern/FileContents.hpp"
#include "Basalt/Foundation+Halvern/FileListings.hpp"
#include "Basalt/Foundation+Halvern/FileTreeSizes.hpp"
#include "Basalt/Foundation+Halvern/PathResolution.hpp"
#include "basalt/FileTestTree.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/FileManager.hpp"
#include "platform/foundation/Task.hpp"

using namespace basalt;

namespace {

std::string bytesOf(const ns::Ref<ns::String>& path) { return ns::fileSystemRepresentation(path).value_or("?"); }

// caf\xe9/ (Latin-1) holding r\xe9sum\xe9.txt, \xff\xfe.bin (larger than
// one read), a link lien-\xe9 -> r\xe9sum\xe9.txt and the script run-\xe9.sh,
// which writes its first argument to the file its second names.
class NamesNotInUTF8Test : public basalt::testing::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        write("caf\xe9/r\xe9sum\xe9.txt", "hello");
        write("caf\xe9/\xff\xfe.bin", std::string(100'000, 'z'));
        link("caf\xe9/lien-\xe9", "r\xe9sum\xe9.txt");
        testing_support::writeScript(root_ / "caf\xe9/run-\xe9.sh", "printf '%s' \"$1\" > \"$2\"\n");
    }

    // The listed path whose bytes end with name.
    ns::Ref<ns::String> listed(const ns::Ref<ns::Array>& listing, const std::string& name) const {
        for (const auto& entry : *listing) {
            auto text = ns::cast<ns::String>(entry);
            if (bytesOf(text).ends_with(name)) return text;
        }
        ADD_FAILURE() << "not listed: " << name;
        return ns::String::empty();
    }
};

TEST_F(NamesNotInUTF8Test, ListedPathsAreTheBytesOnDisk) {
    const auto listing = dirContentsRecursiveAbsolute(path());
    ASSERT_TRUE(listing);
    std::set<std::string> found;
    for (const auto& entry : *listing) found.insert(bytesOf(ns::cast<ns::String>(entry)));
    const std::string folder = native("caf\xe9");
    EXPECT_EQ(found, (std::set<std::string>{folder, folder + "/r\xe9sum\xe9.txt", folder + "/\xff\xfe.bin",
                                            folder + "/lien-\xe9", folder + "/run-\xe9.sh"}));
    const auto names = dirContents(path());
    ASSERT_TRUE(names);
    EXPECT_EQ(bytesOf(ns::cast<ns::String>(names->firstObject())), "caf\xe9");
}

TEST_F(NamesNotInUTF8Test, ListedPathsAreSizedExaminedAndOpened) {
    const auto listing = dirContentsRecursiveAbsolute(path());
    ASSERT_TRUE(listing);
    for (const auto& entry : *listing) {
        const auto text = ns::cast<ns::String>(entry);
        const std::string bytes = bytesOf(text);
        struct stat status {};
        ASSERT_EQ(::lstat(bytes.c_str(), &status), 0) << bytes;
        EXPECT_TRUE(fileExists(text)) << bytes;
        EXPECT_EQ(fileSize(text), static_cast<std::uint64_t>(status.st_size)) << bytes;
        EXPECT_EQ(fileIsDirectory(ns::URL::fileURLWithPath(text)), S_ISDIR(status.st_mode)) << bytes;
        if (!S_ISREG(status.st_mode)) continue;
        const auto data = contents(text);
        ASSERT_TRUE(data) << bytes;
        EXPECT_EQ(data->view(), testing_support::readFile(bytes)) << bytes;
        EXPECT_EQ(ns::utf8(fileSHA256(text)), ns::utf8(SHA256(data))) << bytes;
    }
    EXPECT_EQ(directorySize(path()), 5u + 100'000u + std::string("r\xe9sum\xe9.txt").size() +
                                         std::filesystem::file_size(root_ / "caf\xe9/run-\xe9.sh"));
}

TEST_F(NamesNotInUTF8Test, FileURLsKeepTheBytes) {
    const auto listing = dirContentsRecursive(url("caf\xe9"));
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->count(), 4u);
    for (const auto& entry : *listing) {
        const auto entryURL = ns::cast<ns::URL>(entry);
        ASSERT_TRUE(entryURL);
        const auto entryPath = entryURL->path();
        EXPECT_TRUE(ns::URL::fileURLWithPath(entryPath)->path()->isEqual(*entryPath)) << bytesOf(entryPath);
        EXPECT_TRUE(fileExists(entryURL)) << bytesOf(entryPath);
    }
    const auto resume = ns::URL::fileURLWithPath(path("caf\xe9/r\xe9sum\xe9.txt"));
    EXPECT_EQ(ns::utf8(resume->absoluteString()), "file://" + native("caf%E9/r%E9sum%E9.txt"));
    const auto data = contents(resume);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->view(), "hello");
}

TEST_F(NamesNotInUTF8Test, ALinkResolvesToItsTargetsBytes) {
    const auto link = listed(dirContentsRecursiveAbsolute(path()), "/lien-\xe9");
    const std::string target = std::filesystem::canonical(root_ / "caf\xe9/r\xe9sum\xe9.txt").string();
    EXPECT_EQ(bytesOf(stringByResolvingSymlinksInPathFixed(link)), target);
}

TEST_F(NamesNotInUTF8Test, AChildProcessGetsTheNamesByteForByte) {
    const auto listing = dirContentsRecursiveAbsolute(path());
    ASSERT_TRUE(listing);
    const auto script = listed(listing, "/run-\xe9.sh");
    const auto resume = listed(listing, "/r\xe9sum\xe9.txt");
    const auto task = ns::Task::task();
    task->setLaunchPath(script);
    task->setArguments(ns::Array::withObjects({resume, path("caf\xe9/out-\xe9")}));
    task->setCurrentDirectoryPath(listed(dirContentsAbsolute(path()), "/caf\xe9"));
    task->launch();
    task->waitUntilExit();
    ASSERT_EQ(task->terminationStatus(), 0);
    EXPECT_EQ(testing_support::readFile(root_ / "caf\xe9/out-\xe9"), bytesOf(resume));
}

}  // namespace
