// Case mappings: Unicode's full mappings with no locale, capitalizing word by
// word between white space, and texts longer than one mapping piece.
#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/CaseMapping.hpp"
#include "support/ScopedVariable.hpp"

using namespace ns::unicode;

TEST(CaseMapping, FullMappingsTheSameInEveryLocale) {
    const testing_support::ScopedVariable turkish("LC_ALL", "tr_TR.UTF-8");
    struct Case {
        std::u16string_view text, upper, lower;
    };
    const Case cases[] = {
        {u"Hello World", u"HELLO WORLD", u"hello world"},
        {u"straße", u"STRASSE", u"straße"},             // one unit becomes two
        {u"istanbul İ", u"ISTANBUL İ", u"istanbul i̇"},  // no Turkish dotted i
        {u"ΟΔΟΣ ΟΔΟΣ", u"ΟΔΟΣ ΟΔΟΣ", u"οδος οδος"},     // a final sigma at each word's end
        {u"\U00010400", u"\U00010400", u"\U00010428"},  // outside the basic plane
        {u"a\xD800z", u"A\xD800Z", u"a\xD800z"},        // an unpaired surrogate stays
        {u"", u"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(uppercase(c.text), c.upper);
        EXPECT_EQ(lowercase(c.text), c.lower);
    }
}

TEST(CaseMapping, CapitalizesTheFirstLetterOfEveryRunBetweenWhiteSpace) {
    struct Case {
        std::u16string_view text, capitalized;
    };
    const Case cases[] = {
        {u"hELLO wORLD", u"Hello World"},
        {u"  two  blanks\ttab\nline\u00A0nbsp", u"  Two  Blanks\tTab\nLine\u00A0Nbsp"},
        {u"o'neil e.g. made-up", u"O'neil E.g. Made-up"},  // punctuation inside a word starts none
        {u"(usa) 'quoted'", u"(Usa) 'Quoted'"},            // the first letter, after leading marks
        {u"123abc", u"123abc"},                            // a digit is the word's first character
        {u"ǆemal ßa", u"ǅemal Ssa"},                       // title case, not upper case
        {u"\xD800"
         u"abc",
         u"\xD800"
         u"Abc"},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(capitalize(c.text), c.capitalized);
}

TEST(CaseMapping, LongTextsMapWholeAcrossPieces) {
    const std::size_t piece = std::size_t{1} << 20;
    std::u16string words, capitalizedWords;
    while (words.size() < piece + 100) {
        words += u"wORD σΣ ";
        capitalizedWords += u"Word Σς ";
    }
    EXPECT_EQ(capitalize(words), capitalizedWords);
    EXPECT_EQ(lowercase(words).substr(words.size() - 8), u"word σς ");

    const std::u16string oneWord(piece + 5, u'a');
    std::u16string expected = oneWord;
    expected[0] = u'A';
    EXPECT_EQ(capitalize(oneWord), expected) << "only the word's first letter, though the word spans pieces";
    EXPECT_EQ(uppercase(oneWord), std::u16string(piece + 5, u'A'));
}
