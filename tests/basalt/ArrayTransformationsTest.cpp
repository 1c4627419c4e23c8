// Lists transformed by callables, in place and into new lists: results in
// order, extents, and the errors of absent callables and of callables that
// change the list they walk.
#include <climits>
#include <vector>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "basalt/ListValues.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "support/RaisedName.hpp"

using namespace ns;
using namespace basalt;
using list_values::number;
using testing_support::raisedName;

namespace {

Ref<Array> numbers(std::initializer_list<std::int64_t> values) {
    Array::Storage members;
    for (const auto value : values) members.push_back(number(value));
    return Array::withObjects(std::move(members));
}
Ref<MutableArray> changeable(const Ref<Array>& list) { return MutableArray::withArray(*list); }
Ref<Array> letters(std::initializer_list<const char16_t*> texts) {
    Array::Storage members;
    for (const auto* text : texts) members.push_back(String::withUnits(text));
    return Array::withObjects(std::move(members));
}
std::int32_t valueOf(const Ref<Object>& member) {
    return static_cast<std::int32_t>(cast<Number>(member)->integerValue());
}

TEST(ArrayTransformations, MapFilterReduceAndApplyVisitEachMemberInOrder) {
    const auto source = numbers({1, 2, 3, 4});
    const auto evenDoubled = mapped(source, [](const Ref<Object>& member) -> Ref<Object> {
        const auto value = valueOf(member);
        return value % 2 == 0 ? number(value * 2) : nullptr;
    });
    EXPECT_TRUE(isEqual(evenDoubled, numbers({4, 8})));
    EXPECT_TRUE(
        isEqual(filtered(source, [](const Ref<Object>& member) { return valueOf(member) > 2; }), numbers({3, 4})));
    EXPECT_EQ(reduce(source, valueOf), 10);
    EXPECT_EQ(reduce(numbers({}), valueOf), 0);
    // The sum is 64-bit, so 32-bit results cannot overflow it.
    EXPECT_EQ(reduce(numbers({INT_MAX, INT_MAX}), valueOf), 2LL * INT_MAX);

    std::vector<std::int32_t> seen;
    basalt::apply(source, [&seen](const Ref<Object>& member) { seen.push_back(valueOf(member)); });
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 3, 4}));
}

TEST(ArrayExtents, OfValues) {
    EXPECT_EQ(calculateExtentsOfValues(numbers({5, -3, 7}), valueOf), (ValueExtents{-3, 7, 10}));
    EXPECT_EQ(calculateExtentsOfValues(numbers({42}), valueOf), (ValueExtents{42, 42, 0}));
    EXPECT_EQ(calculateExtentsOfValues(numbers({INT_MIN, INT_MAX}), valueOf),
              (ValueExtents{INT_MIN, INT_MAX, 4294967295LL}));
    int calls = 0;
    EXPECT_EQ(calculateExtentsOfValues(numbers({}),
                                       [&calls](const Ref<Object>&) {
                                           ++calls;
                                           return 0;
                                       }),
              (ValueExtents{2147483647, -2147483648LL, -1}));
    EXPECT_EQ(calls, 0);
}

TEST(ArrayExtents, OfPointsAreTakenOnEachAxisSeparately) {
    const auto points = numbers({19, 42});  // tens are x, ones are y
    const auto mapper = [](const Ref<Object>& member) {
        const auto value = valueOf(member);
        return IntegerPoint{value / 10, value % 10};
    };
    EXPECT_EQ(calculateExtentsOfPoints(points, mapper), (PointExtents{{1, 2}, {4, 9}, {3, 7}}));
    EXPECT_EQ(calculateExtentsOfPoints(numbers({}), mapper),
              (PointExtents{{2147483647, 2147483647}, {-2147483648LL, -2147483648LL}, {-1, -1}}));
}

TEST(ArrayTransformations, ACallableThatChangesTheWalkedListRaises) {
    const auto list = changeable(numbers({1, 2, 3}));
    EXPECT_EQ(raisedName([&] { basalt::apply(list, [&](const Ref<Object>&) { list->addObject(number(0)); }); }),
              "NSGenericException");
    EXPECT_EQ(raisedName([&] {
                  mapped(list, [&](const Ref<Object>& member) {
                      list->removeLastObject();
                      return member;
                  });
              }),
              "NSGenericException");
}

TEST(ArrayTransformations, AnAbsentCallableRaisesAndAnAbsentListAnswersNothing) {
    const auto list = numbers({1});
    EXPECT_EQ(raisedName([&] { mapped(list, nullptr); }), "NSInvalidArgumentException");
    EXPECT_EQ(raisedName([&] { filtered(list, nullptr); }), "NSInvalidArgumentException");
    EXPECT_EQ(raisedName([&] { reduce(list, nullptr); }), "NSInvalidArgumentException");
    EXPECT_EQ(raisedName([&] { map(changeable(list), nullptr); }), "NSInvalidArgumentException");

    const Ref<Array> none;
    EXPECT_FALSE(mapped(none, [](const Ref<Object>& member) { return member; }));
    EXPECT_EQ(reduce(none, valueOf), 0);
    EXPECT_EQ(calculateExtentsOfValues(none, valueOf), ValueExtents{});
}

TEST(MutableArrayChanges, GuardedAppends) {
    const auto list = changeable(letters({u"a"}));
    addObjectSafely(list, nullptr);
    addObjectSafely(list, u"a"_s);
    addNewObject(list, u"a"_s);
    addNewObject(list, u"b"_s);
    addNewObject(list, nullptr);
    EXPECT_TRUE(isEqual(list, letters({u"a", u"a", u"b"})));
    const auto fixed = immutableObject(list);
    EXPECT_EQ(fixed->className(), "NSArray");
    list->addObject(u"c"_s);
    EXPECT_EQ(fixed->count(), 3u);
}

TEST(MutableArrayChanges, MovingEndsAtTheTargetOrLast) {
    const struct {
        std::size_t from, to;
        Ref<Array> expected;
    } cases[] = {
        {0, 2, letters({u"b", u"c", u"a", u"d"})},  {0, 3, letters({u"b", u"c", u"d", u"a"})},
        {0, 10, letters({u"b", u"c", u"d", u"a"})}, {3, 0, letters({u"d", u"a", u"b", u"c"})},
        {1, 1, letters({u"a", u"b", u"c", u"d"})},
    };
    for (const auto& c : cases) {
        const auto list = changeable(letters({u"a", u"b", u"c", u"d"}));
        moveObjectAtIndex(list, c.from, c.to);
        EXPECT_TRUE(isEqual(list, c.expected)) << c.from << " to " << c.to;
    }
    EXPECT_EQ(raisedName([] { moveObjectAtIndex(changeable(letters({u"a"})), 1, 0); }), "NSRangeException");
}

TEST(MutableArrayChanges, RemovingTheFirstObjectOrTheFirstThatPassesATest) {
    const auto list = changeable(numbers({1, 2, 3, 4}));
    removeFirstObject(list);
    EXPECT_TRUE(isEqual(list, numbers({2, 3, 4})));
    EXPECT_EQ(raisedName([] { removeFirstObject(MutableArray::array()); }), "NSRangeException");

    std::vector<std::size_t> indexes;
    removeObjectPassingTest(list, [&indexes](const Ref<Object>& member, std::size_t index, bool*) {
        indexes.push_back(index);
        return valueOf(member) > 2;
    });
    EXPECT_TRUE(isEqual(list, numbers({2, 4})));  // only the first of 3 and 4
    EXPECT_EQ(indexes, (std::vector<std::size_t>{0, 1}));

    // Setting the flag ends the search; a match in the same call still counts.
    removeObjectPassingTest(list, [](const Ref<Object>&, std::size_t, bool* stop) {
        *stop = true;
        return false;
    });
    EXPECT_EQ(list->count(), 2u);
    removeObjectPassingTest(list, [](const Ref<Object>&, std::size_t, bool* stop) {
        *stop = true;
        return true;
    });
    EXPECT_TRUE(isEqual(list, numbers({4})));
}

TEST(MutableArrayChanges, MapAndFilterInPlace) {
    const auto list = changeable(numbers({1, 2, 3}));
    map(list, [](const Ref<Object>& member) { return number(valueOf(member) * 10); });
    EXPECT_TRUE(isEqual(list, numbers({10, 20, 30})));
    EXPECT_EQ(raisedName([&] { map(list, [](const Ref<Object>&) { return Ref<Object>(); }); }),
              "NSInvalidArgumentException");

    int calls = 0;
    filter(list, [&](const Ref<Object>& member) {
        ++calls;
        return valueOf(member) != 20;
    });
    EXPECT_EQ(calls, 2 + 1);
    EXPECT_TRUE(isEqual(list, numbers({10, 30})));
    filter(list, [](const Ref<Object>&) { return false; });
    EXPECT_TRUE(empty(list));

    const auto names = changeable(letters({u"Mail.app", u"notes", u"Maps.app"}));
    filterUsingPredicateString(names, "self ENDSWITH %@", u".app"_s);
    EXPECT_TRUE(isEqual(names, letters({u"Mail.app", u"Maps.app"})));
}

}  // namespace
