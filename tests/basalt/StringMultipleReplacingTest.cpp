// Replacing many texts at once: nothing a replacement writes is replaced
// again, unusable entries are left out, and a text holding the marker is
// refused.
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;
using namespace basalt;

namespace {

Ref<String> text(std::u16string_view units) { return String::withUnits(units); }

}  // namespace

TEST(StringByReplacingMultipleStrings, ReplacesEveryKeyOnceWithoutTakingUpWhatItWrote) {
    struct Case {
        const char* name;
        std::u16string_view text;
        Ref<Dictionary> table;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {"a swap", u"cat and dog",
         Dictionary::withEntries({{text(u"cat"), text(u"dog")}, {text(u"dog"), text(u"cat")}}), u"dog and cat"},
        {"a chain", u"a b c", Dictionary::withEntries({{text(u"a"), text(u"b")}, {text(u"b"), text(u"c")}}), u"b c c"},
        {"a value holding its key", u"aXa", Dictionary::withEntries({{text(u"a"), text(u"aa")}}), u"aaXaa"},
        {"deleting", u"a-b-c", Dictionary::withEntries({{text(u"-"), text(u"")}}), u"abc"},
        {"case-sensitive", u"Cat cat", Dictionary::withEntries({{text(u"cat"), text(u"dog")}}), u"Cat dog"},
        {"keys that do not occur", u"plain", Dictionary::withEntries({{text(u"x"), text(u"y")}}), u"plain"},
        {"an empty key occurs nowhere", u"abc", Dictionary::withEntries({{text(u""), text(u"x")}}), u"abc"},
        {"an empty table", u"abc", Dictionary::dictionary(), u"abc"},
        {"no table", u"abc", nullptr, u"abc"},
        {"an empty text", u"", Dictionary::withEntries({{text(u"a"), text(u"b")}}), u""},
    };
    for (const auto& c : cases) {
        const auto result = stringByReplacingMultipleStrings(text(c.text), c.table);
        ASSERT_TRUE(result) << c.name;
        EXPECT_EQ(result->view(), c.expected) << c.name;
    }
}

TEST(StringByReplacingMultipleStrings, LeavesOutEntriesThatAreNotTexts) {
    const auto table = Dictionary::withEntries({
        {text(u"keep"), Null::null()},
        {Null::null(), text(u"nothing")},
        {text(u"one"), Number::numberWithInteger(1)},
        {text(u"swap"), text(u"SWAP")},
    });
    EXPECT_EQ(stringByReplacingMultipleStrings(text(u"keep one swap"), table)->view(), u"keep one SWAP");
    EXPECT_EQ(stringByReplacingMultipleStrings(nullptr, table), nullptr);
}

TEST(StringByReplacingMultipleStrings, AValueThatIsItsOwnPlaceholderEndsTheCall) {
    // Such a value can only be written with the marker; the call must still
    // come to an end, with the placeholder left in place.
    const std::u16string placeholder = std::u16string(u"x") + replacementMarker()->units();
    const auto table = Dictionary::withEntries({{text(u"x"), text(placeholder)}});
    EXPECT_EQ(stringByReplacingMultipleStrings(text(u"x"), table)->view(), placeholder);
}

TEST(StringByReplacingMultipleStringsDeathTest, ATextHoldingTheMarkerStopsTheProcess) {
    const auto marked = text(u"before " + replacementMarker()->units() + u" after");
    EXPECT_DEATH(stringByReplacingMultipleStrings(marked, Dictionary::dictionary()),
                 "Assertion failed: .*function stringByReplacingMultipleStrings, file Basalt/Foundation\\+Halvern");
}
