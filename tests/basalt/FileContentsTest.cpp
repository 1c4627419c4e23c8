// Whole-file contents of paths and URLs: empty versus absent on reading,
// regular files only, whole replacement and silent failure on writing.
#include <sys/stat.h>

#include <filesystem>

#include "Basalt/Foundation+Halvern/Download.hpp"
#include "Basalt/Foundation+Halvern/FileContents.hpp"
#include "Basalt/Foundation+Halvern/FileListings.hpp"
#include "basalt/FileTestTree.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "support/WithoutHanging.hpp"

using namespace basalt;
using basalt::testing::webURL;

namespace {

std::string text(const ns::Ref<ns::Data>& data) { return data ? std::string(data->view()) : "(absent)"; }

std::string everyByte() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
    return bytes;
}

class FileContentsTest : public basalt::testing::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        write("every byte", everyByte());
        write("empty", "");
        makeFolder("folder");
        link("link", "every byte");
    }
};

TEST_F(FileContentsTest, ReadingGivesTheWholeFileEmptyDataOrAbsent) {
    struct Case {
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"every byte", everyByte()}, {"link", everyByte()},  {"empty", ""},
        {"missing", "(absent)"},     {"folder", "(absent)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(contents(path(c.name))), c.expected) << c.name;
        EXPECT_EQ(text(contents(url(c.name))), c.expected) << c.name << " as a URL";
    }
    EXPECT_FALSE(contents(ns::Ref<ns::String>()));
    EXPECT_FALSE(contents(ns::Ref<ns::URL>()));
}

// A FIFO would block the reader until some writer came, a device could
// never end: neither is read, and the answer comes at once.
TEST_F(FileContentsTest, WhatIsNoRegularFileIsAbsentAtOnce) {
    ASSERT_EQ(::mkfifo(native("fifo").c_str(), 0600), 0);
    link("link to zero", "/dev/zero");
    for (const std::string& item : {native("fifo"), native("link to zero"), std::string("/dev/zero")}) {
        const auto itemPath = ns::String::withUTF8(item);
        const auto itemURL = ns::URL::fileURLWithPath(itemPath);
        EXPECT_EQ(text(testing_support::withoutHanging(item, [&] { return contents(itemPath); })), "(absent)");
        EXPECT_EQ(text(testing_support::withoutHanging(item, [&] { return contents(itemURL); })), "(absent)");
        EXPECT_EQ(text(testing_support::withoutHanging(item, [&] { return download(itemURL); })), "(absent)");
    }
}

TEST_F(FileContentsTest, WritingReplacesTheFileWholeAndLeavesNothingElseBehind) {
    write("report.txt", "a much longer text than what replaces it");
    setContents(path("report.txt"), ns::Data::withString("short"));
    EXPECT_EQ(text(contents(path("report.txt"))), "short");

    setContents(url("report.txt"), ns::Data::withString("by URL"));
    EXPECT_EQ(text(contents(path("report.txt"))), "by URL");

    setContents(path("new.txt"), ns::Data::data());
    EXPECT_EQ(text(contents(path("new.txt"))), "");

    const auto names = dirContents(path());
    ASSERT_TRUE(names);
    EXPECT_EQ(names->count(), 6u) << "no temporary file may stay: " << ns::utf8(names->description());
}

TEST_F(FileContentsTest, FailedOrImpossibleWritesChangeNothing) {
    setContents(path("no such folder/file"), ns::Data::withString("lost"));
    EXPECT_FALSE(std::filesystem::exists(root_ / "no such folder"));

    setContents(path("every byte"), nullptr);
    setContents(url("every byte"), nullptr);
    EXPECT_EQ(text(contents(path("every byte"))), everyByte()) << "absent data writes nothing";

    setContents(path("folder"), ns::Data::withString("over a folder"));
    EXPECT_TRUE(std::filesystem::is_directory(root_ / "folder"));

    setContents(webURL(), ns::Data::withString("nowhere"));
    setContents(ns::Ref<ns::String>(), ns::Data::withString("nowhere"));
    setContents(ns::Ref<ns::URL>(), ns::Data::withString("nowhere"));
}

}  // namespace
