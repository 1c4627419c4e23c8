// Quick tests of whether a text looks like a number. They are character
// checks, not grammars: no test looks at where the digits and separators
// stand, so "1,2,3" is a float number, and a sign is no digit, so "-5" is
// not integer-only. Digits are every script's decimal digits (general
// category Nd).
//
// An absent text answers false.
#pragma once

#include "platform/foundation/Object.hpp"

namespace basalt {

// The text holds at least one digit.
bool isIntegerNumber(const ns::Ref<ns::String>& text);
// The text holds nothing but digits; true for the empty text.
bool isIntegerNumberOnly(const ns::Ref<ns::String>& text);
// The text holds at least one digit and at least one separator: "," or ".",
// or a character of the current locale's grouping or decimal separator, as
// the locale is at the first call in the process.
bool isFloatNumber(const ns::Ref<ns::String>& text);
// The text is not empty, and it is integer-only or a float number.
bool isNumber(const ns::Ref<ns::String>& text);

}  // namespace basalt
