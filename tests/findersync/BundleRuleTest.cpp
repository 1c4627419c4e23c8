// The one rule every host uses to tell bundles from other items.
#include <string_view>

#include <gtest/gtest.h>

#include "platform/findersync/BundleRule.hpp"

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

}  // namespace
