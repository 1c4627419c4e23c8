// Lists turned into texts, data, sets and reordered or flattened lists.
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "basalt/IsolatedLog.hpp"
#include "basalt/ListValues.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Null.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/OrderedSet.hpp"
#include "platform/foundation/PropertyList.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"
#include "support/RaisedName.hpp"

using namespace ns;
using namespace basalt;
using list_values::list;
using list_values::number;
using testing_support::raisedName;

namespace {

TEST(ArrayLiterals, SpellEachMemberInItsOwnLiteral) {
    const struct {
        Ref<Array> list;
        const char16_t* literal;
    } cases[] = {
        {list({}), u"@[]"},
        {list({list({})}), u"@[@[]]"},
        {list({u"a"_s, number(1)}), u"@[@\"a\", @(1)]"},
        {list({Number::numberWithBool(true), Number::numberWithDouble(2.5)}), u"@[@(1), @(2.5)]"},
        {list({Dictionary::withEntries({{u"a"_s, number(1)}}), Dictionary::dictionary()}), u"@[@{@\"a\" : @(1)}, @{}]"},
        {list({list({u"x, "_s}), u"\"q\""_s}), u"@[@[@\"x, \"], @\"\"q\"\"]"},  // nothing is escaped
    };
    for (const auto& c : cases) EXPECT_EQ(literalString(c.list)->view(), c.literal);
    EXPECT_EQ(raisedName([] { literalString(list({Date::date()})); }), "NSInvalidArgumentException");
}

TEST(ArrayTexts, StringConcatenatesAndPathJoinsComponents) {
    const struct {
        Ref<Array> list;
        const char16_t* string;
        const char16_t* path;
    } cases[] = {
        {list({u"a"_s, u"b"_s, u"c"_s}), u"abc", u"a/b/c"},
        {list({u"/usr"_s, u"bin"_s}), u"/usrbin", u"/usr/bin"},
        {list({u"a/"_s, u"/b"_s}), u"a//b", u"a/b"},
        {list({}), u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(string(c.list)->view(), c.string);
        EXPECT_EQ(path(c.list)->view(), c.path);
    }
    EXPECT_EQ(raisedName([] { string(list({u"a"_s, number(1)})); }), "NSInvalidArgumentException");
    EXPECT_EQ(raisedName([] { path(list({number(1)})); }), "NSInvalidArgumentException");
    EXPECT_EQ(joined(list({u"a"_s, number(2), Number::numberWithDouble(0.5)}), u", "_s)->view(), u"a, 2, 0.5");
    EXPECT_EQ(joined(list({u"a"_s, u"b"_s}), nullptr)->view(), u"ab");
}

TEST(ArrayOrders, SortedIsStableAndReverseArrayReverses) {
    const auto one = number(1);
    const auto alsoOne = Number::numberWithDouble(1.0);
    const auto result = sorted(list({number(3), one, number(2), alsoOne}));
    ASSERT_EQ(result->count(), 4u);
    EXPECT_EQ(result->objectAtIndex(0), one);
    EXPECT_EQ(result->objectAtIndex(1), alsoOne);
    EXPECT_TRUE(isEqual(result, list({number(1), number(1), number(2), number(3)})));
    EXPECT_TRUE(isEqual(sorted(list({u"b"_s, u"B"_s, u"a"_s})), list({u"B"_s, u"a"_s, u"b"_s})));
    EXPECT_EQ(raisedName([] { sorted(list({number(1), u"a"_s})); }), "NSInvalidArgumentException");
    EXPECT_TRUE(isEqual(reverseArray(list({u"a"_s, u"b"_s, u"c"_s})), list({u"c"_s, u"b"_s, u"a"_s})));
}

TEST(ArrayFlattening, NestedListsGiveTheirMembersDepthFirst) {
    const auto members = Set::withObjects({number(9)});
    const auto flat =
        flattenedArray(list({number(1), list({number(2)}), list({list({number(3)}), members}), number(4)}));
    EXPECT_TRUE(isEqual(flat, list({number(1), number(2), number(3), members, number(4)})));
    EXPECT_EQ(flat->className(), "NSArray");

    const auto target = MutableArray::array();
    target->addObject(u"kept"_s);
    _addArrayContents(list({list({u"a"_s}), MutableArray::withArray(*list({u"b"_s}))}), target);
    EXPECT_TRUE(isEqual(target, list({u"kept"_s, u"a"_s, u"b"_s})));
}

TEST(ArrayCollections, SetsCollapseEqualMembersAndCopiesAreIndependent) {
    const auto source = list({u"b"_s, u"a"_s, u"b"_s, number(1), Number::numberWithDouble(1.0)});
    EXPECT_EQ(set(source)->count(), 3u);
    EXPECT_TRUE(isEqual(orderedSet(source)->array(), list({u"b"_s, u"a"_s, number(1)})));

    const auto copy = mutableObject(source);
    copy->addObject(u"new"_s);
    EXPECT_EQ(source->count(), 5u);
    EXPECT_EQ(copy->count(), 6u);
}

TEST(ArrayEncodings, JSONDataIsCompactAndXMLDataAPropertyList) {
    const auto value = list({u"a/b"_s, number(3), Number::numberWithDouble(3.0), Number::numberWithBool(false),
                             Null::null(), Dictionary::withEntries({{u"k"_s, list({})}})});
    EXPECT_EQ(JSONData(value)->view(), R"(["a\/b",3,3,false,null,{"k":[]}])");

    const auto plistValue = list({u"a"_s, number(3), Dictionary::withEntries({{u"k"_s, list({})}})});
    const auto xml = XMLData(plistValue);
    ASSERT_TRUE(xml);
    EXPECT_TRUE(xml->view().starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_NE(xml->view().find("<plist version=\"1.0\">"), std::string_view::npos);
    PropertyListFormat format{};
    EXPECT_TRUE(isEqual(
        PropertyListSerialization::propertyListWithData(xml, PropertyListMutability::Immutable, &format, nullptr),
        plistValue));
    EXPECT_EQ(format, PropertyListFormat::XML);
    EXPECT_EQ(raisedName([] { JSONData(list({Date::date()})); }), "NSInvalidArgumentException");
}

TEST(ArrayEncodings, AFailedEncodingIsLoggedAndAnswersAbsent) {
    const IsolatedLog log;
    const auto noUTF8 = list({String::withUnits(std::u16string(1, u'\xDC80'))});
    EXPECT_FALSE(JSONData(noUTF8));
    const auto noPlist = list({Null::null()});
    EXPECT_FALSE(XMLData(noPlist));

    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    const auto expectLine = [](const std::string& message, const std::string& start, const Ref<Array>& input) {
        const std::string expected = start + " input " + utf8(input->description()) + " data (null) err Error Domain=";
        EXPECT_EQ(message.substr(0, expected.size()), expected);
    };
    expectLine(messages[0], "Error: JSON write fails!", noUTF8);
    expectLine(messages[1], "Error: XML write fails!", noPlist);
}

TEST(ArrayConversions, AnAbsentListGivesAbsent) {
    const Ref<Array> none;
    EXPECT_FALSE(literalString(none));
    EXPECT_FALSE(JSONData(none));
    EXPECT_FALSE(XMLData(none));
    EXPECT_FALSE(set(none));
    EXPECT_FALSE(orderedSet(none));
    EXPECT_FALSE(mutableObject(none));
    EXPECT_FALSE(string(none));
    EXPECT_FALSE(path(none));
    EXPECT_FALSE(joined(none, u","_s));
    EXPECT_FALSE(sorted(none));
    EXPECT_FALSE(reverseArray(none));
    EXPECT_FALSE(flattenedArray(none));
}

}  // namespace
