// Substring tests and counts of the string extensions: does a text occur in
// the receiver, do any or all of a list, is the receiver one of a list, how
// often does a text occur, and the receiver's first and last unit and whole
// range. Lengths and positions count UTF-16 code units.
//
// An absent receiver answers as the platform's message to nothing does:
// false, 0 or the empty range. An absent text argument counts as the empty
// text, and an absent list as the empty list; members of a list that are not
// texts occur nowhere and equal nothing.
#pragma once

#include <cstdint>

#include "platform/foundation/Object.hpp"
#include "platform/foundation/Range.hpp"

namespace ns {
class Array;
}  // namespace ns

namespace basalt {

// other occurs in text (literal, case-sensitive); false for an empty other.
bool contains(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& other);
// The same, ignoring case (by Unicode case folding) when insensitive is true.
bool contains(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& other, bool insensitive);
// At least one member of texts occurs in text; stops at the first hit.
bool containsAny(const ns::Ref<ns::String>& text, const ns::Ref<ns::Array>& texts);
// Every member of texts occurs in text (true for an empty list); stops at
// the first miss.
bool containsAll(const ns::Ref<ns::String>& text, const ns::Ref<ns::Array>& texts);
// At least one member of texts has exactly the units of text.
bool equalsAny(const ns::Ref<ns::String>& text, const ns::Ref<ns::Array>& texts);

// The non-overlapping occurrences of other, found left to right: one less
// than the pieces split() gives. 0 for an empty other.
std::uint64_t countOccurencesOfString(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& other);

// The first or last UTF-16 unit; 0 for the empty text.
char16_t firstCharacter(const ns::Ref<ns::String>& text);
char16_t lastCharacter(const ns::Ref<ns::String>& text);
// Location 0 and the text's length.
ns::Range fullRange(const ns::Ref<ns::String>& text);

}  // namespace basalt
