// Case folding: texts that differ only in case fold alike, across scripts
// and in texts longer than one folding piece.
#include <gtest/gtest.h>

#include "platform/foundation/CaseFolding.hpp"

using ns::unicode::foldCase;

TEST(CaseFolding, FoldsEveryScriptFully) {
    EXPECT_EQ(foldCase(u"Hello WORLD"), u"hello world");
    EXPECT_EQ(foldCase(u"ΣΊΣΥΦΟΣ"), foldCase(u"σίσυφος"));
    EXPECT_EQ(foldCase(u"Straße"), u"strasse");         // full folding grows the text
    EXPECT_EQ(foldCase(u"\U00010400"), u"\U00010428");  // Deseret, outside the BMP
    EXPECT_EQ(foldCase(u"a\xD800z"), u"a\xD800z");      // an unpaired surrogate stays
    EXPECT_EQ(foldCase(u""), u"");
}

TEST(CaseFolding, LongTextsFoldWholeAcrossPieces) {
    // A surrogate pair placed on the boundary of the first folding piece.
    std::u16string text((std::size_t{1} << 20) - 1, u'A');
    text += u"\U00010400B";
    std::u16string expected((std::size_t{1} << 20) - 1, u'a');
    expected += u"\U00010428b";
    EXPECT_EQ(foldCase(text), expected);
}
