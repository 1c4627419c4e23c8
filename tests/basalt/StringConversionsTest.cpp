// Conversions of text: UTF-8 bytes, the source-code literal, the text itself
// and its changeable and unchangeable copies.
#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Data.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;
using namespace basalt;

TEST(StringData, IsUTF8) {
    EXPECT_EQ(data(u"é"_s)->view(), "\xC3\xA9");
    EXPECT_EQ(data(u"a\U0001F600"_s)->view(), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(data(u""_s)->length(), 0u);
    // An unpaired surrogate cannot be encoded; it becomes U+FFFD, never absent data.
    EXPECT_EQ(data(String::withUnits(u"a\xDC00"))->view(), "a\xEF\xBF\xBD");
}

TEST(StringLiteral, AtSignAndQuotesAroundTheTextUnchanged) {
    EXPECT_EQ(literalString(u"abc"_s)->view(), u"@\"abc\"");
    EXPECT_EQ(literalString(u""_s)->view(), u"@\"\"");
    EXPECT_EQ(literalString(u"say \"hi\" \\n"_s)->view(), u"@\"say \"hi\" \\n\"");
    EXPECT_EQ(literalString(u"%@ %i"_s)->view(), u"@\"%@ %i\"");  // the text is an argument, never the format
}

TEST(StringValue, IsTheVeryObject) {
    const auto text = u"abc"_s;
    EXPECT_EQ(stringValue(text), text);
    const Ref<String> changeable = MutableString::withString(u"abc");
    EXPECT_EQ(stringValue(changeable), changeable);
}

TEST(StringCopies, MutableAndImmutableObjectsAreNewCopies) {
    const auto text = u"abc"_s;
    const auto changeable = mutableObject(text);
    changeable->appendString(u"d");
    EXPECT_EQ(text->view(), u"abc");
    EXPECT_EQ(changeable->view(), u"abcd");
    EXPECT_EQ(changeable->className(), "NSMutableString");

    const auto fixed = immutableObject(changeable);
    changeable->appendString(u"e");
    EXPECT_EQ(fixed->view(), u"abcd");
    EXPECT_EQ(fixed->className(), "NSString");
    EXPECT_NE(mutableObject(changeable), changeable);
}

TEST(StringConversions, AbsentReceiverGivesAbsent) {
    const Ref<String> none;
    const Ref<MutableString> changeableNone;
    EXPECT_EQ(data(none), nullptr);
    EXPECT_EQ(literalString(none), nullptr);
    EXPECT_EQ(stringValue(none), nullptr);
    EXPECT_EQ(mutableObject(none), nullptr);
    EXPECT_EQ(immutableObject(changeableNone), nullptr);
}
