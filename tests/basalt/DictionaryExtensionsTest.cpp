// Dictionaries: literal texts, encoded data with its failure lines, copies
// with keys added or removed, and entries read as if they were properties.
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "basalt/IsolatedLog.hpp"
#include "basalt/ListValues.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/Date.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/MessageSending.hpp"
#include "platform/foundation/Null.hpp"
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

Ref<Dictionary> abc() {
    return Dictionary::withEntries({{u"a"_s, number(1)}, {u"b"_s, number(2)}, {u"c"_s, number(3)}});
}

Ref<Object> send(const Ref<Object>& receiver, std::u16string_view name, MessageArguments arguments = {}) {
    return sendMessage(receiver, Selector::named(name), arguments);
}

}  // namespace

TEST(DictionaryLiterals, SpellKeysAndValuesInTheirOwnLiterals) {
    EXPECT_EQ(literalString(Dictionary::dictionary())->view(), u"@{}");
    EXPECT_EQ(literalString(Dictionary::withEntries({{u"a"_s, number(1)}}))->view(), u"@{@\"a\" : @(1)}");
    EXPECT_EQ(literalString(Dictionary::withEntries({{number(2), list({u"x"_s})}}))->view(), u"@{@(2) : @[@\"x\"]}");
    EXPECT_EQ(literalString(number(42))->view(), u"@(42)");
    EXPECT_EQ(raisedName([] {
                  literalString(Dictionary::withEntries({{u"d"_s, Date::date()}}));
              }),
              "NSInvalidArgumentException");
}

TEST(DictionaryEncodings, JSONAndXMLDataAndTheirFailureLines) {
    const IsolatedLog log;
    EXPECT_EQ(JSONData(Dictionary::withEntries({{u"b"_s, list({})}, {u"a"_s, u"x/y"_s}}))->view(),
              R"({"a":"x\/y","b":[]})");
    const auto plist = Dictionary::withEntries({{u"k"_s, number(3)}});
    const auto xml = XMLData(plist);
    ASSERT_TRUE(xml);
    EXPECT_TRUE(xml->view().starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(isEqual(
        PropertyListSerialization::propertyListWithData(xml, PropertyListMutability::Immutable, nullptr, nullptr),
        plist));
    EXPECT_EQ(raisedName([] {
                  JSONData(Dictionary::withEntries({{number(1), u"a"_s}}));
              }),
              "NSInvalidArgumentException");
    EXPECT_TRUE(log.messages().empty());

    const auto noUTF8 = Dictionary::withEntries({{u"k"_s, String::withUnits(std::u16string(1, u'\xDC80'))}});
    const auto noPlist = Dictionary::withEntries({{u"k"_s, Null::null()}});
    EXPECT_FALSE(JSONData(noUTF8));
    EXPECT_FALSE(XMLData(noPlist));
    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[0].starts_with("Error: JSON write fails! input " + utf8(noUTF8->description()) +
                                        " data (null) err Error Domain="));
    EXPECT_TRUE(messages[1].starts_with("Error: XML write fails! input " + utf8(noPlist->description()) +
                                        " data (null) err Error Domain="));
}

TEST(DictionaryCopies, AddingAndRemovingKeysLeavesTheReceiverAlone) {
    const auto receiver = abc();
    const struct {
        Ref<Dictionary> copy;
        Ref<Dictionary> expected;
    } cases[] = {
        {dictionaryByAddingValue(receiver, number(9), u"d"_s),
         Dictionary::withEntries({{u"a"_s, number(1)}, {u"b"_s, number(2)}, {u"c"_s, number(3)}, {u"d"_s, number(9)}})},
        {dictionaryByAddingValue(receiver, number(9), u"a"_s),
         Dictionary::withEntries({{u"a"_s, number(9)}, {u"b"_s, number(2)}, {u"c"_s, number(3)}})},
        {dictionaryByAddingValue(receiver, nullptr, u"a"_s),
         Dictionary::withEntries({{u"b"_s, number(2)}, {u"c"_s, number(3)}})},
        {dictionaryByRemovingKey(receiver, u"b"_s),
         Dictionary::withEntries({{u"a"_s, number(1)}, {u"c"_s, number(3)}})},
        {dictionaryByRemovingKey(receiver, u"z"_s), abc()},
        {dictionaryByRemovingKeys(receiver, list({u"a"_s, u"c"_s, u"z"_s})),
         Dictionary::withEntries({{u"b"_s, number(2)}})},
        {dictionaryByRemovingKeys(receiver, Set::withObjects({u"a"_s, u"b"_s})),
         Dictionary::withEntries({{u"c"_s, number(3)}})},
        {dictionaryByRemovingKeys(receiver, list({u"x"_s})), abc()},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(isEqual(c.copy, c.expected)) << utf8(c.copy->description());
        EXPECT_EQ(c.copy->className(), "NSDictionary");
    }
    EXPECT_TRUE(isEqual(receiver, abc()));
    EXPECT_EQ(raisedName([&] { dictionaryByAddingValue(receiver, number(1), nullptr); }), "NSInvalidArgumentException");
}

TEST(DictionaryCopies, ChangeableAndUnchangeableCopiesAreIndependent) {
    const auto receiver = abc();
    const auto changeable = mutableObject(receiver);
    changeable->setObject(number(4), u"d");
    EXPECT_EQ(receiver->count(), 3u);
    const auto frozen = immutableObject(changeable);
    changeable->removeAllObjects();
    EXPECT_EQ(frozen->count(), 4u);
    EXPECT_EQ(frozen->className(), "NSDictionary");
}

TEST(DictionaryProperties, AMessageTheDictionaryLacksReadsTheEntryOfItsName) {
    const auto entries = Dictionary::withEntries(
        {{u"title"_s, u"Pelloray"_s}, {u"count"_s, u"entry"_s}, {u"with:colon:"_s, u"colons"_s}});
    EXPECT_EQ(utf8(cast<String>(send(entries, u"title"))), "Pelloray");
    EXPECT_EQ(send(entries, u"missing"), nullptr);
    const Ref<Object> two[] = {u"unused"_s, nullptr};
    EXPECT_EQ(utf8(cast<String>(send(entries, u"with:colon:", two))), "colons");
    // What dictionaries implement is not an entry's to answer.
    EXPECT_EQ(cast<Number>(send(entries, u"count"))->integerValue(), 3);
    EXPECT_EQ(utf8(cast<String>(send(mutableObject(entries), u"title"))), "Pelloray");
    EXPECT_EQ(raisedName([] { send(u"text"_s, u"title"); }), "NSInvalidArgumentException");  // not a dictionary
}

TEST(DictionaryExtensions, AnAbsentDictionaryGivesAbsent) {
    const Ref<Dictionary> none;
    EXPECT_FALSE(literalString(none));
    EXPECT_FALSE(JSONData(none));
    EXPECT_FALSE(XMLData(none));
    EXPECT_FALSE(mutableObject(none));
    EXPECT_FALSE(immutableObject(Ref<MutableDictionary>()));
    EXPECT_FALSE(dictionaryByAddingValue(none, number(1), u"a"_s));
    EXPECT_FALSE(dictionaryByRemovingKey(none, u"a"_s));
    EXPECT_FALSE(dictionaryByRemovingKeys(none, list({})));
}
