// Texts as preference names: every accessor pair, with the readings of
// missing keys and of values of another kind.
#include <cstdlib>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "platform/foundation/URL.hpp"
#include "platform/foundation/UserDefaults.hpp"
#include "support/TemporaryFolder.hpp"

using namespace basalt;
using ns::operator""_s;

namespace {

class PreferenceAccessors : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", home_.path().c_str(), 1);
        ns::UserDefaults::resetStandardUserDefaults();
    }
    void TearDown() override { ns::UserDefaults::resetStandardUserDefaults(); }

    testing_support::TemporaryFolder home_;
};

TEST_F(PreferenceAccessors, MissingKeysReadAsNothing) {
    const auto key = u"never/written: 1"_s;
    EXPECT_EQ(defaultInt(key), 0);
    EXPECT_EQ(defaultFloat(key), 0.0f);
    EXPECT_EQ(defaultString(key), nullptr);
    EXPECT_EQ(defaultArray(key), nullptr);
    EXPECT_EQ(defaultDict(key), nullptr);
    EXPECT_EQ(defaultObject(key), nullptr);
    EXPECT_EQ(defaultURL(key), nullptr);
    EXPECT_EQ(defaultInt(nullptr), 0);
}

TEST_F(PreferenceAccessors, EachSetterIsReadBackByItsGetter) {
    const auto list = ns::Array::withObjects({u"a"_s, ns::Number::numberWithInteger(1)});
    const auto map = ns::Dictionary::withEntries({{u"k"_s, u"v"_s}});
    const auto url = ns::URL::fileURLWithPath(u"/Applications/My App.app"_s, true);
    setDefaultArray(u"list"_s, list);
    setDefaultDict(u"map"_s, map);
    setDefaultObject(u"object"_s, map);
    setDefaultString(u"text"_s, u"héllo"_s);
    setDefaultURL(u"url"_s, url);
    setDefaultInt(u"int"_s, -9000000000);
    setDefaultFloat(u"float"_s, 2.5f);

    EXPECT_TRUE(ns::isEqual(defaultArray(u"list"_s), list));
    EXPECT_TRUE(ns::isEqual(defaultDict(u"map"_s), map));
    EXPECT_TRUE(ns::isEqual(defaultObject(u"object"_s), map));
    EXPECT_EQ(ns::utf8(defaultString(u"text"_s)), "héllo");
    EXPECT_TRUE(ns::isEqual(defaultURL(u"url"_s), url));
    EXPECT_EQ(defaultInt(u"int"_s), -9000000000);
    EXPECT_EQ(defaultFloat(u"float"_s), 2.5f);
}

TEST_F(PreferenceAccessors, ValuesOfAnotherKindReadAsTheStoreConvertsThem) {
    setDefaultInt(u"five"_s, 5);
    EXPECT_EQ(ns::utf8(defaultString(u"five"_s)), "5");
    setDefaultString(u"text"_s, u"42"_s);
    EXPECT_EQ(defaultInt(u"text"_s), 42);
    EXPECT_EQ(defaultArray(u"text"_s), nullptr);
    EXPECT_EQ(defaultDict(u"text"_s), nullptr);
    setDefaultString(u"path"_s, u"/Applications"_s);
    EXPECT_EQ(ns::utf8(defaultURL(u"path"_s)->path()), "/Applications");
}

TEST_F(PreferenceAccessors, SettingAbsentRemovesTheKey) {
    setDefaultString(u"text"_s, u"value"_s);
    setDefaultString(u"text"_s, nullptr);
    EXPECT_EQ(defaultObject(u"text"_s), nullptr);
    setDefaultURL(u"url"_s, ns::URL::fileURLWithPath(u"/tmp"_s));
    setDefaultURL(u"url"_s, nullptr);
    EXPECT_EQ(defaultObject(u"url"_s), nullptr);
}

}  // namespace
