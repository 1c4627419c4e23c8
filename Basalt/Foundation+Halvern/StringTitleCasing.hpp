// Headline styles of a text: every word capitalized, chosen words (acronyms)
// in capitals, and short words (articles, conjunctions, prepositions) in
// lower case unless they open or close the text or follow a colon, comma,
// semicolon or dash; and the proper case of a sentence. A word, for
// capitalizing, is a run of characters between white space.
//
// Each returns a new text; an absent text gives absent, an absent word list
// counts as an empty one, and members of a list that are not texts are left
// out.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
}  // namespace ns

namespace basalt {

// The text capitalized, then each of uppercaseWords written in capitals
// wherever it stands, capitalized, between two characters that are not word
// characters, or after one at the end of the text. A word at the very start
// keeps its capitalized form: with "usa", "made in the usa" is "Made In The
// USA" but "usa today" is "Usa Today".
ns::Ref<ns::String> capitalizedStringWithUppercaseWords(const ns::Ref<ns::String>& text,
                                                        const ns::Ref<ns::Array>& uppercaseWords);
// capitalizedStringWithUppercaseWords, then each of lowercaseWords written
// in lower case where, capitalized, it has white space after it and white
// space before it that does not itself follow ":", ",", ";" or "-". So the
// first and the last word are never lowered. Each word is one pass, and
// matches of one pass cannot overlap: a word that stands twice in a row is
// lowered once per time it is listed.
ns::Ref<ns::String> titlecaseStringWithLowercaseWords(const ns::Ref<ns::String>& text,
                                                      const ns::Ref<ns::Array>& lowercaseWords,
                                                      const ns::Ref<ns::Array>& uppercaseWords);
// titlecaseStringWithLowercaseWords with the English small words (articles,
// conjunctions, short prepositions and abbreviations such as "e.g." and
// "vs.") and no upper-case words: "the lord of the rings" is "The Lord of
// the Rings".
ns::Ref<ns::String> titlecaseString(const ns::Ref<ns::String>& text);
// The first character in upper case and every other in lower case: "hELLO
// wORLD" is "Hello world".
ns::Ref<ns::String> propercaseString(const ns::Ref<ns::String>& text);

}  // namespace basalt
