// Attributed text: runs split and joined as attributes change over ranges,
// the ranges the queries report, and the errors of bad ranges and values.
#include <gtest/gtest.h>

#include "platform/appkit/AttributedString.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"
#include "support/RaisedName.hpp"

using namespace ns;
using testing_support::raisedName;

namespace {

Ref<Number> number(long value) { return Number::numberWithInteger(value); }

// Each run of the whole text: its range and how many attributes it has.
std::vector<std::pair<Range, std::size_t>> runsOf(const AttributedString& text) {
    std::vector<std::pair<Range, std::size_t>> runs;
    text.enumerateAttributesInRange(makeRange(0, text.length()), [&](const Ref<Dictionary>& attributes, Range range) {
        runs.emplace_back(range, attributes->count());
    });
    return runs;
}

TEST(AttributedStrings, AttributesOverRangesSplitAndJoinRuns) {
    const auto text = MutableAttributedString::withString(u"abcdefghij"_s);
    EXPECT_EQ(runsOf(*text), (std::vector<std::pair<Range, std::size_t>>{{makeRange(0, 10), 0}}));

    text->addAttribute(u"A", number(1), makeRange(2, 4));
    text->addAttribute(u"B", number(2), makeRange(4, 4));
    EXPECT_EQ(runsOf(*text), (std::vector<std::pair<Range, std::size_t>>{{makeRange(0, 2), 0},
                                                                         {makeRange(2, 2), 1},
                                                                         {makeRange(4, 2), 2},
                                                                         {makeRange(6, 2), 1},
                                                                         {makeRange(8, 2), 0}}));

    // A's value is the same over 2 to 6 although the runs there differ.
    Range effective;
    EXPECT_TRUE(isEqual(text->attributeAtIndex(u"A", 5, &effective), number(1)));
    EXPECT_EQ(effective, makeRange(2, 4));
    EXPECT_EQ(text->attributeAtIndex(u"A", 9, &effective), nullptr);
    EXPECT_EQ(effective, makeRange(6, 4));
    EXPECT_EQ(text->attributesAtIndex(5, &effective)->count(), 2u);
    EXPECT_EQ(effective, makeRange(4, 2));

    // Taking the attributes away again leaves one run.
    text->removeAttribute(u"B", makeRange(0, 10));
    text->setAttributes(nullptr, makeRange(2, 4));
    EXPECT_EQ(runsOf(*text), (std::vector<std::pair<Range, std::size_t>>{{makeRange(0, 10), 0}}));
    EXPECT_TRUE(text->isEqual(*AttributedString::withString(u"abcdefghij"_s)));
}

TEST(AttributedStrings, BadRangesAndValuesRaise) {
    const auto text = MutableAttributedString::withString(u"abc"_s);
    EXPECT_EQ(raisedName([&] { text->addAttribute(u"A", number(1), makeRange(2, 2)); }), "NSRangeException");
    EXPECT_EQ(raisedName([&] { text->addAttribute(u"A", number(1), makeRange(NSNotFound, 1)); }), "NSRangeException");
    EXPECT_EQ(raisedName([&] { text->attributesAtIndex(3, nullptr); }), "NSRangeException");
    EXPECT_EQ(raisedName([&] { text->addAttribute(u"A", nullptr, makeRange(0, 1)); }), "NSInvalidArgumentException");
    EXPECT_EQ(raisedName([] { AttributedString::withString(nullptr); }), "NSInvalidArgumentException");
    // An empty range at the end is within the text.
    EXPECT_EQ(raisedName([&] { text->addAttribute(u"A", number(1), makeRange(3, 0)); }), "");
}

TEST(AttributedStrings, TheDescriptionGivesEachRunWithItsAttributes) {
    const auto text = MutableAttributedString::withString(u"Home page"_s);
    text->addAttribute(u"NSUnderline", number(1), makeRange(0, 4));
    EXPECT_EQ(utf8(text->description()), "Home{\n    NSUnderline = 1;\n} page{\n}");
}

}  // namespace
