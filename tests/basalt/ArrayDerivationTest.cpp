// Questions about lists and copies of lists with one change applied.
#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "basalt/ListValues.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/IndexSet.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/Set.hpp"
#include "platform/foundation/String.hpp"
#include "support/RaisedName.hpp"

using namespace ns;
using namespace basalt;
using list_values::list;
using list_values::number;
using testing_support::raisedName;

namespace {

Ref<Dictionary> entry(const Ref<String>& key, const Ref<Object>& value) {
    return Dictionary::withEntries({{key, value}});
}

Ref<Array> abcd() { return list({u"a"_s, u"b"_s, u"c"_s, u"d"_s}); }

TEST(ArrayQueries, MembershipEmptinessAndGuardedAccess) {
    const auto letters = abcd();
    EXPECT_TRUE(contains(letters, u"c"_s));  // an equal text, not the same object
    EXPECT_FALSE(contains(letters, u"e"_s));
    EXPECT_FALSE(contains(letters, nullptr));
    EXPECT_TRUE(empty(list({})));
    EXPECT_FALSE(empty(letters));
    EXPECT_TRUE(isEqual(safeObjectAtIndex(letters, 3), u"d"_s));
    EXPECT_FALSE(safeObjectAtIndex(letters, 4));
    EXPECT_FALSE(safeObjectAtIndex(letters, NSNotFound));
}

TEST(ArrayQueries, ContainsDictionaryWithKeyReadsEntriesAndProperties) {
    const auto members = list({entry(u"name"_s, u"Mail"_s), entry(u"size"_s, number(3)), u"four"_s});
    EXPECT_TRUE(containsDictionaryWithKey(members, u"name"_s, u"Mail"_s));
    EXPECT_TRUE(containsDictionaryWithKey(members, u"size"_s, Number::numberWithDouble(3.0)));
    EXPECT_FALSE(containsDictionaryWithKey(list({entry(u"name"_s, u"Mail"_s)}), u"name"_s, u"Notes"_s));
    // The text answers its length through its key-value lookup.
    EXPECT_TRUE(containsDictionaryWithKey(list({entry(u"x"_s, number(1)), u"four"_s}), u"length"_s, number(4)));
    // A member without the property raises, as the platform's lookup does,
    // unless a match came first.
    EXPECT_EQ(raisedName([&] { containsDictionaryWithKey(members, u"name"_s, u"none"_s); }), "NSUndefinedKeyException");
    EXPECT_FALSE(containsDictionaryWithKey(list({entry(u"name"_s, u"Mail"_s)}), u"name"_s, nullptr));
}

TEST(ArrayDerivation, AddingANewObjectAnswersTheReceiverWhenOneIsEqual) {
    const auto letters = abcd();
    EXPECT_EQ(arrayByAddingNewObject(letters, u"b"_s), letters);
    const auto longer = arrayByAddingNewObject(letters, u"e"_s);
    EXPECT_TRUE(isEqual(longer, list({u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s})));
    EXPECT_EQ(letters->count(), 4u);
    EXPECT_EQ(raisedName([&] { arrayByAddingNewObject(letters, nullptr); }), "NSInvalidArgumentException");
}

TEST(ArrayDerivation, RemovingByIdentityKeepsEqualObjectsThatAreOthers) {
    const auto same = u"x"_s;
    const auto equal = u"x"_s;
    const auto other = u"y"_s;
    const auto members = list({same, equal, other, same});
    EXPECT_TRUE(isEqual(arrayByRemovingObjectIdenticalTo(members, same), list({u"x"_s, u"y"_s})));
    EXPECT_EQ(arrayByRemovingObjectIdenticalTo(members, same)->objectAtIndex(0), equal);

    const auto withoutBoth = arrayByRemovingObjectsIdenticalTo(members, Set::withObjects({same, other}));
    ASSERT_EQ(withoutBoth->count(), 1u);
    EXPECT_EQ(withoutBoth->objectAtIndex(0), equal);
    EXPECT_EQ(arrayByRemovingObjectsIdenticalTo(members, list({equal}))->count(), 3u);
    EXPECT_EQ(raisedName([&] { arrayByRemovingObjectsIdenticalTo(members, same); }), "NSInvalidArgumentException");
}

TEST(ArrayDerivation, RemovingAndReplacingByPosition) {
    const auto letters = abcd();
    EXPECT_TRUE(isEqual(arrayByRemovingObjectsAtIndexes(letters, IndexSet::indexSetWithIndexes({0, 2})),
                        list({u"b"_s, u"d"_s})));
    EXPECT_TRUE(isEqual(arrayByRemovingObjectAtIndex(letters, 3), list({u"a"_s, u"b"_s, u"c"_s})));
    const auto replaced = arrayByReplacingObject(list({u"a"_s, u"b"_s, u"a"_s}), u"a"_s, u"z"_s);
    EXPECT_TRUE(isEqual(replaced, list({u"z"_s, u"b"_s, u"a"_s})));

    EXPECT_EQ(raisedName([&] { arrayByRemovingObjectsAtIndexes(letters, IndexSet::indexSetWithIndex(4)); }),
              "NSRangeException");
    EXPECT_EQ(raisedName([&] { arrayByRemovingObjectAtIndex(letters, 4); }), "NSRangeException");
    EXPECT_EQ(raisedName([&] { arrayByReplacingObject(letters, u"q"_s, u"z"_s); }), "NSRangeException");
    EXPECT_EQ(raisedName([&] { arrayByReplacingObject(letters, u"a"_s, nullptr); }), "NSInvalidArgumentException");
}

TEST(ArrayDerivation, SubarraysFromAndToAnIndex) {
    const auto letters = abcd();
    const struct {
        std::size_t index;
        Ref<Array> from;
        Ref<Array> to;
    } cases[] = {
        {0, abcd(), list({})},
        {1, list({u"b"_s, u"c"_s, u"d"_s}), list({u"a"_s})},
        {4, list({}), abcd()},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(isEqual(subarrayFromIndex(letters, c.index), c.from)) << c.index;
        EXPECT_TRUE(isEqual(subarrayToIndex(letters, c.index), c.to)) << c.index;
    }
    EXPECT_EQ(raisedName([&] { subarrayFromIndex(letters, 5); }), "NSRangeException");
    EXPECT_EQ(raisedName([&] { subarrayToIndex(letters, 5); }), "NSRangeException");
}

TEST(ArrayDerivation, SortingByKeyOrdersByTheValuesAndKeepsTiesInOrder) {
    const auto b1 = entry(u"name"_s, u"b"_s);
    const auto a = entry(u"name"_s, u"a"_s);
    const auto b2 = entry(u"name"_s, u"b"_s);
    const auto none = entry(u"other"_s, u"z"_s);
    const auto members = list({b1, none, a, b2});

    const auto ascending = sortedArrayByKey(members, u"name"_s);
    ASSERT_EQ(ascending->count(), 4u);
    EXPECT_EQ(ascending->objectAtIndex(0), none);
    EXPECT_EQ(ascending->objectAtIndex(1), a);
    EXPECT_EQ(ascending->objectAtIndex(2), b1);
    EXPECT_EQ(ascending->objectAtIndex(3), b2);

    const auto descending = sortedArrayByKey(members, u"name"_s, false);
    EXPECT_EQ(descending->objectAtIndex(0), b1);
    EXPECT_EQ(descending->objectAtIndex(1), b2);
    EXPECT_EQ(descending->objectAtIndex(3), none);

    EXPECT_TRUE(
        isEqual(sortedArrayByKey(list({u"ccc"_s, u"a"_s, u"bb"_s}), u"length"_s), list({u"a"_s, u"bb"_s, u"ccc"_s})));
}

TEST(ArrayDerivation, FilteringByPredicateString) {
    const auto names = list({u"Pelloray.crash"_s, u"other.crash"_s, u"PELLÓRAY-2.crash"_s});
    EXPECT_TRUE(isEqual(filteredUsingPredicateString(names, "self BEGINSWITH[cd] %@", u"pelloray"_s),
                        list({u"Pelloray.crash"_s, u"PELLÓRAY-2.crash"_s})));
    EXPECT_TRUE(isEqual(filteredUsingPredicateString(list({number(1), number(5), number(9)}), "self > %i", 4),
                        list({number(5), number(9)})));
    EXPECT_EQ(raisedName([&] { filteredUsingPredicateString(names, "self BEGINSWITH"); }),
              "NSInvalidArgumentException");
}

TEST(ArrayDerivation, AnAbsentListGivesAbsent) {
    const Ref<Array> none;
    EXPECT_FALSE(contains(none, u"a"_s));
    EXPECT_FALSE(empty(none));
    EXPECT_FALSE(safeObjectAtIndex(none, 0));
    EXPECT_FALSE(containsDictionaryWithKey(none, u"k"_s, u"v"_s));
    EXPECT_FALSE(arrayByAddingNewObject(none, u"a"_s));
    EXPECT_FALSE(arrayByRemovingObjectIdenticalTo(none, u"a"_s));
    EXPECT_FALSE(arrayByRemovingObjectAtIndex(none, 0));
    EXPECT_FALSE(arrayByReplacingObject(none, u"a"_s, u"b"_s));
    EXPECT_FALSE(subarrayFromIndex(none, 0));
    EXPECT_FALSE(subarrayToIndex(none, 0));
    EXPECT_FALSE(sortedArrayByKey(none, u"k"_s));
    EXPECT_FALSE(filteredUsingPredicateString(none, "self == 1"));
}

}  // namespace
