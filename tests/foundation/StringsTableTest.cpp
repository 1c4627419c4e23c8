// Strings tables: the file format with its comments, escapes and short
// forms, the encodings, damaged tables that are ignored whole, and a
// bundle's look-up through the language folders.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/StringsTable.hpp"
#include "support/ScopedVariable.hpp"
#include "support/TemporaryFolder.hpp"

using namespace ns;
namespace fs = std::filesystem;

using testing_support::ScopedVariable;

namespace {

std::string text(const Ref<String>& value) { return value ? utf8(value) : "(absent)"; }

std::string entry(const Ref<Dictionary>& table, std::u16string_view key) {
    return table ? text(table->objectForKeyAs<String>(key)) : "(no table)";
}

Ref<Dictionary> parsed(std::string_view bytes) { return stringsTableWithData(Data::withString(bytes)); }

TEST(StringsTable, ReadsEntriesCommentsEscapesAndShortForms) {
    const auto table = parsed(
        "/* The menu */\n"
        "\"Open\" = \"Öffnen\";\n"
        "// A line comment with \"quotes\" = \"inside\";\n"
        "\"Say \\\"hi\\\"\" = \"Tab\\there\\nnew line \\\\ \\U00e9 \\101\";\n"
        "plain_key.v2 = plain-value;\n"
        "\"Alone\";\n"
        "\"Twice\" = \"first\"; \"Twice\" = \"second\";\n"
        "\"Multi\nline\"=\"x\"/* no space needed */;");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->count(), 6u);
    EXPECT_EQ(entry(table, u"Open"), "Öffnen");
    EXPECT_EQ(entry(table, u"Say \"hi\""), "Tab\there\nnew line \\ é A");
    EXPECT_EQ(entry(table, u"plain_key.v2"), "plain-value");
    EXPECT_EQ(entry(table, u"Alone"), "Alone");
    EXPECT_EQ(entry(table, u"Twice"), "second");
    EXPECT_EQ(entry(table, u"Multi\nline"), "x");
}

TEST(StringsTable, ReadsUTF8AndBothUTF16ByteOrders) {
    const std::u16string source = u"\"Sn\u00f6\" = \"\u2603 \U0001F600\";";
    std::string little = "\xFF\xFE", big = "\xFE\xFF";
    for (const char16_t unit : source) {
        little += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        big += {static_cast<char>(unit >> 8), static_cast<char>(unit & 0xFF)};
    }
    const std::string utf8Text = String::withUnits(source)->UTF8String();
    for (const auto& bytes : {utf8Text, "\xEF\xBB\xBF" + utf8Text, little, big}) {
        EXPECT_EQ(entry(parsed(bytes), u"Sn\u00f6"), "\u2603 \U0001F600") << bytes.size() << " bytes";
    }
}

TEST(StringsTable, ADamagedTableIsIgnoredWhole) {
    const char* damaged[] = {
        "\"a\" = \"1\"; \"b\" = \"2\"",       // no final ";"
        "\"a\" = \"1\"; \"b\" = ;",           // no value
        "\"a\" = \"1\"; \"b\" = \"2;",        // a text that never ends
        "\"a\" = \"1\"; /* never closed",     // a comment that never ends
        "\"a\" = \"1\"; \"b\" \"2\";",        // no "="
        "\"a\" = \"1\"; { \"b\" = \"2\"; }",  // a stray character
        "\"a\" = \"1\\",                      // a backslash at the very end
        "\"a\" = \"\xC3\";",                  // not UTF-8
    };
    for (const char* bytes : damaged) EXPECT_EQ(parsed(bytes), nullptr) << bytes;
    EXPECT_EQ(parsed(std::string("\xFF\xFE\"\0a", 5)), nullptr) << "UTF-16 with half a unit";
    EXPECT_EQ(stringsTableWithData(nullptr), nullptr);
}

TEST(StringsTable, AnEmptyTableIsATableWithoutEntries) {
    for (const char* bytes : {"", "  \n", "/* nothing yet */ // really"}) {
        const auto table = parsed(bytes);
        ASSERT_TRUE(table) << bytes;
        EXPECT_EQ(table->count(), 0u);
    }
}

// App.app with tables in de.lproj, fr.lproj, Base.lproj, en.lproj and the
// resources folder itself; each key is found first in the folder it names.
class BundleTranslations : public testing::Test {
protected:
    void SetUp() override {
        writeInfo("");
        write("de.lproj/Localizable.strings", "\"Open\" = \"Öffnen\";");
        write("fr.lproj/Localizable.strings", "\"Open\" = \"Ouvrir\"; \"Only French\" = \"fr\";");
        write("Base.lproj/Localizable.strings", "\"Open\" = \"Open (base)\"; \"Only Base\" = \"base\";");
        write("en.lproj/Localizable.strings", "\"Only Base\" = \"en\"; \"Only English\" = \"en\";");
        write("Localizable.strings", "\"Only Top\" = \"top\"; \"Only English\" = \"top\";");
        write("de.lproj/Menus.strings", "\"Quit\" = \"Beenden\";");
    }

    fs::path resources() const { return root_ / "App.app/Contents/Resources"; }
    void write(const std::string& relative, const std::string& bytes) const {
        fs::create_directories((resources() / relative).parent_path());
        std::ofstream(resources() / relative, std::ios::binary | std::ios::trunc) << bytes;
    }
    void writeInfo(const std::string& developmentRegion) const {
        fs::create_directories(root_ / "App.app/Contents");
        std::ofstream(root_ / "App.app/Contents/Info.plist")
            << "<?xml version=\"1.0\"?><plist "
               "version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.example.app"
            << "</string>"
            << (developmentRegion.empty()
                    ? ""
                    : "<key>CFBundleDevelopmentRegion</key><string>" + developmentRegion + "</string>")
            << "</dict></plist>";
    }
    std::string translated(const char* key, const char* value = "", const char* table = nullptr) const {
        const auto bundle = Bundle::bundleWithPath(String::withUTF8((root_ / "App.app").string()));
        return text(bundle->localizedStringForKey(key ? String::withUTF8(key) : nullptr, String::withUTF8(value),
                                                  table ? String::withUTF8(table) : nullptr));
    }

    const testing_support::TemporaryFolder root_{"strings-"};
};

TEST_F(BundleTranslations, SearchesThePreferredLanguagesThenBaseThenTheDevelopmentRegion) {
    const ScopedVariable language("LANGUAGE", "pt_BR:de_DE"), all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr),
        lang("LANG", "fr_FR.UTF-8");
    struct Case {
        const char* key;
        const char* translation;
    };
    const Case cases[] = {
        {"Open", "Öffnen"},     // de_DE finds de.lproj
        {"Only French", "fr"},  // then the locale's language
        {"Only Base", "base"}, {"Only English", "en"}, {"Only Top", "top"}, {"Untranslated", "Untranslated"},
    };
    for (const auto& c : cases) EXPECT_EQ(translated(c.key), c.translation) << c.key;
    EXPECT_EQ(translated("Quit", "", "Menus"), "Beenden");
    EXPECT_EQ(translated("Open", "", "Menus"), "Open");
}

TEST_F(BundleTranslations, AMissingTranslationGivesTheValueOrElseTheKey) {
    const ScopedVariable language("LANGUAGE", nullptr), all("LC_ALL", "C"), lang("LANG", nullptr);
    EXPECT_EQ(translated("Open"), "Open (base)");
    EXPECT_EQ(translated("Untranslated", "fallback"), "fallback");
    EXPECT_EQ(translated("Untranslated", ""), "Untranslated");
    EXPECT_EQ(translated(nullptr, "fallback"), "fallback");
    EXPECT_EQ(translated(nullptr, ""), "");
}

TEST_F(BundleTranslations, TheDevelopmentRegionComesFromTheInfoDictionary) {
    const ScopedVariable language("LANGUAGE", nullptr), all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr),
        lang("LANG", nullptr);
    writeInfo("fr");
    EXPECT_EQ(translated("Only French"), "fr");
    EXPECT_EQ(translated("Only English"), "top") << "en.lproj is not searched when the region is fr";
}

TEST_F(BundleTranslations, LanguageSettingsNeverReachOutsideTheResources) {
    fs::create_directories(root_ / "App.app/evil.lproj");
    std::ofstream(root_ / "App.app/evil.lproj/Localizable.strings") << "\"Open\" = \"escaped\";";
    const ScopedVariable language("LANGUAGE", "../../evil:..:/tmp"), all("LC_ALL", "../../evil"), lang("LANG", nullptr);
    EXPECT_EQ(translated("Open"), "Open (base)");
}

TEST_F(BundleTranslations, AChangedTableIsReadAgain) {
    const ScopedVariable language("LANGUAGE", "de"), all("LC_ALL", nullptr), lang("LANG", nullptr);
    EXPECT_EQ(translated("Open"), "Öffnen");
    write("de.lproj/Localizable.strings", "\"Open\" = \"Aufmachen\";");
    EXPECT_EQ(translated("Open"), "Aufmachen");
    write("de.lproj/Localizable.strings", "\"Open\" = ");
    EXPECT_EQ(translated("Open"), "Open (base)") << "a damaged table is passed over";
}

}  // namespace
