// Whole-file contents of paths and URLs: empty versus absent on reading,
// whole replacement and silent failure on writing.
#include <filesystem>

#include "Basalt/Foundation+Halvern/FileContents.hpp"
#include "Basalt/Foundation+Halvern/FileListings.hpp"
#include "basalt/FileTestTree.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"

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
