// The restricted flag: the immutable attribute of the item itself, never of
// what a link leads to, and false wherever it cannot be read.
#include "Basalt/Foundation+Halvern/PathRestriction.hpp"
#include "basalt/FileTestTree.hpp"
#include "basalt/PathImmutability.hpp"

using namespace basalt;
using basalt::testing::webURL;

namespace {

class PathRestrictionTest : public basalt::testing::TemporaryFolderTest {
protected:
    void SetUp() override {
        TemporaryFolderTest::SetUp();
        write("protected", "x");
        write("plain", "x");
        link("link-to-protected", "protected");
    }
};

TEST_F(PathRestrictionTest, OnlyTheImmutableItemItselfIsRestricted) {
    const basalt::testing::ImmutableItem protection(root_ / "protected");
    if (!protection.isSet())
        GTEST_SKIP() << "the immutable attribute cannot be set here (it needs CAP_LINUX_IMMUTABLE)";
    struct Case {
        const char* name;
        bool restricted;
    };
    const Case cases[] = {{"protected", true}, {"plain", false}, {"link-to-protected", false}, {"missing", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(fileIsRestricted(path(c.name)), c.restricted) << c.name;
        EXPECT_EQ(fileIsRestricted(url(c.name)), c.restricted) << c.name << " as a URL";
    }
}

TEST_F(PathRestrictionTest, WhatCannotBeReadIsNotRestricted) {
    EXPECT_FALSE(fileIsRestricted(path("missing")));
    EXPECT_FALSE(fileIsRestricted(path("plain")));
    EXPECT_FALSE(fileIsRestricted(ns::String::withUnits(std::u16string(u"pro\0tected", 10))));
    EXPECT_FALSE(fileIsRestricted(ns::Ref<ns::String>()));
    EXPECT_FALSE(fileIsRestricted(webURL()));
    EXPECT_FALSE(fileIsRestricted(ns::Ref<ns::URL>()));
}

}  // namespace
