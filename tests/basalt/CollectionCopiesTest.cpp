// Copies of sets, ordered sets and character sets, and the two texts of a
// character set.
#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "basalt/ListValues.hpp"
#include "platform/foundation/CharacterSet.hpp"
#include "platform/foundation/OrderedSet.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;
using namespace basalt;
using list_values::list;
using list_values::number;

TEST(CollectionCopies, SetsAndOrderedSetsCopyTheirMembersAndNothingElse) {
    const auto set = Set::withObjects({number(1), number(2)});
    const auto changeable = mutableObject(set);
    changeable->addObject(number(3));
    EXPECT_EQ(set->count(), 2u);
    const auto frozen = immutableObject(changeable);
    changeable->removeAllObjects();
    EXPECT_TRUE(isEqual(frozen, Set::withObjects({number(1), number(2), number(3)})));
    EXPECT_EQ(frozen->className(), "NSSet");

    const auto ordered = OrderedSet::withArray(*list({u"c"_s, u"a"_s, u"b"_s}));
    const auto changeableOrdered = mutableObject(ordered);
    changeableOrdered->addObject(u"d"_s);
    EXPECT_EQ(ordered->count(), 3u);
    const auto frozenOrdered = immutableObject(changeableOrdered);
    changeableOrdered->addObject(u"e"_s);
    EXPECT_TRUE(isEqual(frozenOrdered->array(), list({u"c"_s, u"a"_s, u"b"_s, u"d"_s})));
    EXPECT_EQ(frozenOrdered->className(), "NSOrderedSet");
}

TEST(CollectionCopies, CharacterSetCopiesKeepMembersOfEveryPlane) {
    const auto set =
        CharacterSet::characterSetWithCharactersInString(std::u16string_view(u"\0a\u00e9\U0001F600\U0010FFFD", 7));
    const auto changeable = mutableObject(set);
    EXPECT_TRUE(isEqual(changeable, set));
    changeable->addCharactersInString(u"z");
    EXPECT_FALSE(set->characterIsMember(U'z'));
    const auto frozen = immutableObject(changeable);
    changeable->removeCharactersInString(u"a");
    EXPECT_TRUE(frozen->characterIsMember(U'a'));
    EXPECT_TRUE(frozen->characterIsMember(0));
    EXPECT_TRUE(frozen->characterIsMember(0x10FFFD));
    EXPECT_EQ(frozen->className(), "NSCharacterSet");
}

TEST(CharacterSetTexts, MembersBelowFFFFInAscendingOrder) {
    const auto digits = CharacterSet::characterSetWithRange({U'0', U'9'});
    EXPECT_EQ(stringRepresentation(digits)->view(), u"0123456789");
    EXPECT_TRUE(stringRepresentationLong(digits)->view().starts_with(u"unichar 48: 0\nunichar 49: 1\n"));
    EXPECT_TRUE(stringRepresentationLong(digits)->view().ends_with(u"unichar 57: 9\n"));

    // U+0000 leads the short text and is left out of the long one; U+FFFF
    // and the planes beyond are never listed.
    const char16_t edgeUnits[] = {0, u'A', 0xD800, 0xFFFE, 0xFFFF, 0xD83D, 0xDE00};
    const auto edges = CharacterSet::characterSetWithCharactersInString(std::u16string_view(edgeUnits, 7));
    EXPECT_EQ(stringRepresentation(edges)->view(), std::u16string_view(edgeUnits, 4));
    EXPECT_EQ(stringRepresentationLong(edges)->view(),
              u"unichar 65: A\nunichar 55296: " + std::u16string(1, 0xD800) + u"\nunichar 65534: \uFFFE\n");

    const auto fortyFive = CharacterSet::characterSetWithRange({0x4E00, 0x4E00 + 44});
    EXPECT_EQ(stringRepresentation(fortyFive)->length(), 45u);
    EXPECT_EQ(stringRepresentation(CharacterSet::characterSetWithCharactersInString(u""))->view(), u"");
    EXPECT_EQ(stringRepresentationLong(CharacterSet::characterSetWithCharactersInString(u""))->view(), u"");
    EXPECT_FALSE(stringRepresentation(nullptr));
}
