// Values spelled as source-code literals: numbers as "@(...)", lists as
// "@[...]" and dictionaries as "@{...}", each member in its own literal
// (texts in theirs, from StringConversions.hpp). Nothing inside is escaped
// further: the list of the text a and the number 1 is @[@"a", @(1)].
//
// A member that has no literal form (a date, a set, ...) raises
// NSInvalidArgumentException, as sending literalString to it would. An
// absent receiver gives absent.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
class Dictionary;
class Number;
}  // namespace ns

namespace basalt {

// "@(" the number's description ")"; truth values read 1 and 0.
ns::Ref<ns::String> literalString(const ns::Ref<ns::Number>& number);
// "@[" each member's literal followed by ", ", the last ", " replaced by
// "]"; "@[]" when empty.
ns::Ref<ns::String> literalString(const ns::Ref<ns::Array>& list);
// "@{" then "key : value, " for each entry in the dictionary's order, the
// last ", " replaced by "}"; "@{}" when empty.
ns::Ref<ns::String> literalString(const ns::Ref<ns::Dictionary>& dictionary);

}  // namespace basalt
