// The one rule every host uses to tell bundles from other items.
#include <dirent.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "platform/findersync/BundleRule.hpp"
#include "support/TemporaryFolder.hpp"

namespace {

struct Item {
    std::string_view name;
    bool isFolder;
    bool isBundle;
};

TEST(BundleRule, OnlyFoldersNamedWithTheSuffixAndMoreAreBundles) {
    const Item items[] = {
        {"Calculator.app", true, true},   {"A.app", true, true},
        {"Two.app.app", true, true},      {".app", true, false},  // the suffix alone is a hidden folder, not a bundle
        {"Calculator.app", false, false},                         // a file (or a link) with the name
        {"Calculator.APP", true, false},  {"Calculator.app.zip", true, false},
        {"Calculatorapp", true, false},   {"", true, false},
    };
    for (const auto& item : items)
        EXPECT_EQ(fi::isBundle(item.name, item.isFolder), item.isBundle)
            << '"' << item.name << "\" folder=" << item.isFolder;
}

TEST(BundleRule, AListingsEntriesAndPathsAreBundlesByTheSameRule) {
    testing_support::TemporaryFolder folder;
    std::filesystem::create_directories(folder / "Calculator.app/Contents");
    std::filesystem::create_directory(folder / "Plain");
    testing_support::writeFile(folder / "File.app", "");
    std::filesystem::create_directory_symlink(folder / "Calculator.app", folder / "Link.app");

    std::set<std::string> bundles;
    DIR* listing = ::opendir(folder.path().c_str());
    ASSERT_NE(listing, nullptr);
    while (const dirent* entry = ::readdir(listing))
        if (fi::isBundleEntry(listing, *entry)) bundles.insert(entry->d_name);
    ::closedir(listing);
    EXPECT_EQ(bundles, std::set<std::string>{"Calculator.app"});

    for (const char* name : {"Calculator.app", "Plain", "File.app", "Link.app", "Missing.app"})
        EXPECT_EQ(fi::isBundlePath((folder / name).string()), bundles.contains(name)) << name;
}

}  // namespace
