// Ordered sets and index sets: first occurrences in order, membership by
// equality, and the descriptions the platform prints.
#include <gtest/gtest.h>

#include "platform/foundation/Array.hpp"
#include "platform/foundation/Exception.hpp"
#include "platform/foundation/IndexSet.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/OrderedSet.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;

namespace {

TEST(OrderedSets, KeepTheFirstOccurrenceOfEachMemberInOrder) {
    const auto set = OrderedSet::withArray(*Array::withObjects({u"b"_s, u"a"_s, u"b"_s, u"c"_s, u"a"_s}));
    EXPECT_TRUE(isEqual(set->array(), Array::withObjects({u"b"_s, u"a"_s, u"c"_s})));
    EXPECT_TRUE(set->containsObject(u"c"_s));
    EXPECT_FALSE(set->containsObject(u"d"_s));
    EXPECT_FALSE(set->containsObject(nullptr));
    EXPECT_EQ(utf8(set->description()), "{(\n    b,\n    a,\n    c\n)}");
    EXPECT_THROW(set->objectAtIndex(3), Exception);
    // Order matters for equality.
    EXPECT_FALSE(set->isEqual(*OrderedSet::withArray(*Array::withObjects({u"a"_s, u"b"_s, u"c"_s}))));
}

TEST(OrderedSets, TheChangeableFormAddsOnlyNewMembersAndCopiesToAnUnchangeableOne) {
    const auto set = MutableOrderedSet::orderedSet();
    set->addObject(Number::numberWithInteger(1));
    set->addObject(Number::numberWithDouble(1.0));  // equal to 1
    set->addObject(Number::numberWithInteger(2));
    EXPECT_EQ(set->count(), 2u);
    EXPECT_THROW(set->addObject(nullptr), Exception);
    const auto copy = set->copy();
    EXPECT_EQ(copy->className(), "NSOrderedSet");
    EXPECT_TRUE(copy->isEqual(*set));
}

TEST(IndexSets, HoldIndexesInAscendingOrderAndDescribeTheirRuns) {
    const auto indexes = MutableIndexSet::indexSet();
    for (const std::size_t index : {7u, 1u, 2u, 3u, 9u, 2u}) indexes->addIndex(index);
    EXPECT_EQ(indexes->count(), 5u);
    EXPECT_EQ(indexes->firstIndex(), 1u);
    EXPECT_EQ(indexes->lastIndex(), 9u);
    EXPECT_EQ(utf8(indexes->description()),
              "<NSMutableIndexSet>[number of indexes: 5 (in 3 ranges), indexes: (1-3 7 9)]");
    EXPECT_EQ(IndexSet::indexSet()->firstIndex(), NSNotFound);
    EXPECT_TRUE(
        IndexSet::indexSetWithIndexesInRange(makeRange(1, 3))->isEqual(*IndexSet::indexSetWithIndexes({1, 2, 3})));
}

}  // namespace
