// Headline styles: capitalized words, acronyms raised where a non-word
// character stands before them, small words lowered between white space
// except after ":", ",", ";" or "-", and the proper case of a sentence.
#include <string>

#include <gtest/gtest.h>

#include "Basalt/Foundation+Halvern.hpp"
#include "platform/foundation/Array.hpp"
#include "platform/foundation/Number.hpp"
#include "platform/foundation/String.hpp"

using namespace ns;
using namespace basalt;

namespace {

Ref<String> text(std::u16string_view units) { return String::withUnits(units); }

Ref<Array> words(std::initializer_list<std::u16string_view> members) {
    Array::Storage storage;
    for (const auto member : members) storage.push_back(text(member));
    return Array::withObjects(std::move(storage));
}

struct Case {
    std::u16string_view text, expected;
};

}  // namespace

TEST(TitlecaseString, LowersSmallWordsInsideAndKeepsTheEndsAndWhatFollowsPunctuation) {
    const Case cases[] = {
        {u"the lord of the rings", u"The Lord of the Rings"},
        {u"war and peace", u"War and Peace"},
        {u"a tale of two cities: the return", u"A Tale of Two Cities: The Return"},
        {u"what it is for", u"What It Is For"},
        {u"the cutting edge of design", u"The Cutting Edge of Design"},  // "Edge" is not "e.g."
        {u"cats vs. dogs, e.g. at home", u"Cats vs. Dogs, E.g. at Home"},
        {u"salt - the story; the end", u"Salt - The Story; The End"},
        {u"go for for it", u"Go for for It"},          // "for" is listed twice
        {u"rock and and roll", u"Rock and And Roll"},  // "and" once: the second sat right behind the first
        {u"tHE eND oF\nthe story", u"The End of\nthe Story"},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(titlecaseString(text(c.text))->view(), c.expected) << utf8(text(c.text));
    EXPECT_EQ(titlecaseString(nullptr), nullptr);
}

TEST(CapitalizedStringWithUppercaseWords, RaisesWordsThatFollowANonWordCharacter) {
    const auto acronyms = words({u"usa", u"e.g."});
    const Case cases[] = {
        {u"made in the usa", u"Made In The USA"},
        {u"usa today", u"Usa Today"},  // nothing stands before the first word
        {u"the usa, today", u"The USA, Today"},
        {u"(usa)", u"(USA)"},
        {u"a usable word", u"A Usable Word"},  // only whole words
        {u"see e.g. this and edge", u"See E.G. This And Edge"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capitalizedStringWithUppercaseWords(text(c.text), acronyms)->view(), c.expected)
            << utf8(text(c.text));
    EXPECT_EQ(capitalizedStringWithUppercaseWords(text(u"hELLO wORLD"), nullptr)->view(), u"Hello World");
}

TEST(TitlecaseStringWithLowercaseWords, TakesBothListsAndSkipsMembersThatAreNotTexts) {
    const auto lower = Array::withObjects({text(u"is"), Number::numberWithInteger(7), text(u"the")});
    EXPECT_EQ(titlecaseStringWithLowercaseWords(text(u"this is the nasa of it"), lower, words({u"nasa"}))->view(),
              u"This is the NASA Of It");
    EXPECT_EQ(titlecaseStringWithLowercaseWords(text(u"of mice and men"), nullptr, nullptr)->view(),
              u"Of Mice And Men");
}

TEST(PropercaseString, RaisesTheFirstCharacterAndLowersTheRest) {
    const Case cases[] = {
        {u"hELLO wORLD", u"Hello world"},
        {u"x", u"X"},
        {u"ß", u"SS"},
        {u"ßETA", u"SSeta"},
        {u"\U00010428\U00010400", u"\U00010400\U00010428"},  // a first letter outside the basic plane
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(propercaseString(text(c.text))->view(), c.expected) << utf8(text(c.text));
    EXPECT_EQ(propercaseString(nullptr), nullptr);
}
