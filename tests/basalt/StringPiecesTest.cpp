// Cutting text into pieces: at a separator, into words and into lines.
#include <vector>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;
using namespace basalt;

namespace {

using Pieces = std::vector<std::u16string>;

Pieces unitsOf(const Ref<Array>& list) {
    Pieces pieces;
    for (const auto& member : *list) pieces.emplace_back(cast<String>(member)->units());
    return pieces;
}

}  // namespace

TEST(StringSplit, CutsAtEveryOccurrenceAndKeepsEmptyPieces) {
    struct Case {
        const char16_t* text;
        const char16_t* separator;
        Pieces expected;
    };
    const Case cases[] = {
        {u"a,,b", u",", {u"a", u"", u"b"}},
        {u"", u",", {u""}},
        {u"abc", u",", {u"abc"}},
        {u",a,", u",", {u"", u"a", u""}},
        {u"a\r\nb\r\n", u"\r\n", {u"a", u"b", u""}},
        {u"aaa", u"aa", {u"", u"a"}},  // left to right, no overlap
        {u"x\U0001F600y", u"\U0001F600", {u"x", u"y"}},
        {u"abc", u"", {u"abc"}},
    };
    for (const auto& c : cases) {
        const auto text = String::withUnits(c.text);
        EXPECT_EQ(unitsOf(split(text, String::withUnits(c.separator))), c.expected) << utf8(text);
    }
}

TEST(StringSplit, ResultsAreUnchangeable) {
    const auto text = MutableString::withString(u"a b");
    const auto whole = split(text, u","_s);
    const auto cut = split(text, u" "_s);
    text->appendString(u"c");
    EXPECT_EQ(unitsOf(whole), (Pieces{u"a b"}));
    EXPECT_EQ(whole->className(), "NSArray");
    for (const auto& piece : *whole) EXPECT_EQ(piece->className(), "NSString");
    for (const auto& piece : *cut) EXPECT_EQ(piece->className(), "NSString");
}

TEST(StringSplit, TextWithoutTheSeparatorIsItsOwnPiece) {
    const auto text = u"abc"_s;
    EXPECT_EQ(split(text, u","_s)->objectAtIndex(0), text);
}

TEST(StringWords, CutAtEverySpaceOrTabButNotAtLineEnds) {
    struct Case {
        const char16_t* text;
        Pieces expected;
    };
    const Case cases[] = {
        {u"a  b", {u"a", u"", u"b"}},
        {u"a\tb c", {u"a", u"b", u"c"}},
        {u"a\nb", {u"a\nb"}},
        {u"a\u00A0b\u3000c", {u"a", u"b", u"c"}},  // no-break and ideographic spaces are Zs
        {u" ", {u"", u""}},
        {u"", {u""}},
    };
    for (const auto& c : cases) EXPECT_EQ(unitsOf(words(String::withUnits(c.text))), c.expected);
}

TEST(StringLines, CutAtEveryLineEndCharacter) {
    struct Case {
        const char16_t* text;
        Pieces expected;
    };
    const Case cases[] = {
        {u"a\r\nb", {u"a", u"", u"b"}},  // a carriage return and a line feed are two cuts
        {u"a\nb\n", {u"a", u"b", u""}},
        {u"a\u2028b\u2029c\u0085d\u000Be\u000Cf", {u"a", u"b", u"c", u"d", u"e", u"f"}},
        {u"a b\tc", {u"a b\tc"}},
        {u"\U0001F600\n\U0001F601", {u"\U0001F600", u"\U0001F601"}},
        {u"", {u""}},
    };
    for (const auto& c : cases) EXPECT_EQ(unitsOf(lines(String::withUnits(c.text))), c.expected);
}

TEST(StringPieces, AbsentReceiverGivesAbsent) {
    EXPECT_EQ(split(nullptr, u","_s), nullptr);
    EXPECT_EQ(words(nullptr), nullptr);
    EXPECT_EQ(lines(nullptr), nullptr);
    EXPECT_EQ(unitsOf(split(u"a,b"_s, nullptr)), (Pieces{u"a,b"}));
}
