// Translations come from the platform's main bundle, here one the test makes
// with a German table and a base table.
#include <stdlib.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern/ResourceLocalization.hpp"
#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/String.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;
using ns::operator""_s;

namespace {

class ResourceLocalizationTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("LANGUAGE")) oldLanguage_ = old;
        ::setenv("LANGUAGE", "de", 1);
        const auto resources = folder_ / "Tool.app/Contents/Resources";
        testing_support::writeFile(folder_ / "Tool.app/Contents/Info.plist",
                                   "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>");
        testing_support::writeFile(resources / "de.lproj/Localizable.strings",
                                   "/* Progress sheet */\n\"Cancel\" = \"Abbrechen\";\n");
        testing_support::writeFile(resources / "Base.lproj/Localizable.strings", "\"Done\" = \"Finished\";\n");
        ns::Bundle::setMainBundle(ns::Bundle::bundleWithPath(ns::String::withUTF8((folder_ / "Tool.app").string())));
    }
    void TearDown() override {
        ns::Bundle::setMainBundle(nullptr);
        if (oldLanguage_)
            ::setenv("LANGUAGE", oldLanguage_->c_str(), 1);
        else
            ::unsetenv("LANGUAGE");
    }

    testing_support::TemporaryFolder folder_;
    std::optional<std::string> oldLanguage_;
};

TEST_F(ResourceLocalizationTest, TranslatesFromTheMainBundlesDefaultTable) {
    EXPECT_EQ(ns::utf8(localized(u"Cancel"_s)), "Abbrechen");
    EXPECT_EQ(ns::utf8(localized(u"Done"_s)), "Finished");
}

TEST_F(ResourceLocalizationTest, TextWithoutTranslationIsItsOwnTranslation) {
    EXPECT_EQ(ns::utf8(localized(u"Untranslated text"_s)), "Untranslated text");
    EXPECT_EQ(ns::utf8(localized(u""_s)), "");
    EXPECT_EQ(localized(nullptr), nullptr);
}

}  // namespace
