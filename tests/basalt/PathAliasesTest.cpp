// Aliases as links: what counts as one, and the target a chain of links
// leads to in the end.
#include <filesystem>

#include "Basalt/Foundation+Halvern/PathAliases.hpp"
#include "basalt/FileTestTree.hpp"

using namespace basalt;
using basalt::testing::webURL;

namespace {

// real/file.txt, folder-link -> real, file-link -> real/file.txt,
// chain -> file-link, dangling -> nowhere, loop-a <-> loop-b.
class PathAliasesTest : public basalt::testing::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        root_ = std::filesystem::canonical(root_);
        write("real/file.txt", "x");
        link("folder-link", "real");
        link("file-link", "real/file.txt");
        link("chain", "file-link");
        link("dangling", "nowhere");
        link("loop-a", "loop-b");
        link("loop-b", "loop-a");
    }
    std::string text(const ns::Ref<ns::String>& value) const { return value ? ns::utf8(value) : "(absent)"; }
};

TEST_F(PathAliasesTest, EveryLinkIsAnAliasAndNothingElseIs) {
    struct Case {
        const char* name;
        bool alias;
    };
    const Case cases[] = {{"folder-link", true}, {"file-link", true},      {"dangling", true}, {"loop-a", true},
                          {"real", false},       {"real/file.txt", false}, {"missing", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(fileIsAlias(path(c.name)), c.alias) << c.name;
        EXPECT_EQ(fileIsAlias(url(c.name)), c.alias) << c.name << " as a URL";
    }
    EXPECT_FALSE(fileIsAlias(webURL()));
    EXPECT_FALSE(fileIsAlias(ns::Ref<ns::String>()));
    EXPECT_FALSE(fileIsAlias(ns::Ref<ns::URL>()));
}

TEST_F(PathAliasesTest, TheTargetIsWhereTheLinksLeadInTheEnd) {
    struct Case {
        const char* name;
        std::string target;
    };
    const Case cases[] = {
        {"file-link", native("real/file.txt")},
        {"chain", native("real/file.txt")},
        {"folder-link", native("real")},
        {"dangling", "(absent)"},
        {"loop-a", "(absent)"},
        {"real/file.txt", "(absent)"},  // no alias
        {"real", "(absent)"},
        {"missing", "(absent)"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(fileAliasTarget(path(c.name))), c.target) << c.name;
}

TEST_F(PathAliasesTest, TheURLFormAnswersAFileURL) {
    const auto target = fileAliasTarget(url("chain"));
    ASSERT_TRUE(target);
    EXPECT_TRUE(target->isFileURL());
    EXPECT_EQ(ns::utf8(target->path()), native("real/file.txt"));
    EXPECT_TRUE(fileAliasTarget(url("folder-link"))->hasDirectoryPath());
    EXPECT_EQ(fileAliasTarget(url("real/file.txt")), nullptr);
    EXPECT_EQ(fileAliasTarget(webURL()), nullptr);
    EXPECT_EQ(fileAliasTarget(ns::Ref<ns::URL>()), nullptr);
}

}  // namespace
