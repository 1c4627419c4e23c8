// Replacing many texts at once, so that text one replacement produces is
// never taken up by another: {"cat": "dog", "dog": "cat"} turns "cat and
// dog" into "dog and cat".
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Dictionary;
}  // namespace ns

namespace basalt {

// Every occurrence of each key of replacements (literal, case-sensitive) by
// its value. Entries whose key or value is not a text (the null object, say)
// are left out. Each occurrence of a key is first marked with a placeholder,
// the key followed by the replacement marker, in one pass over the entries;
// then passes over the entries put each value in place of its placeholders
// until a pass changes nothing. Keys that overlap one another in the text
// give results that depend on the entries' order, which is fixed for a call
// but not otherwise.
//
// A text that holds the replacement marker is a caller error: an assertion
// stops the process. An absent text gives absent, absent replacements the
// text unchanged.
ns::Ref<ns::String> stringByReplacingMultipleStrings(const ns::Ref<ns::String>& text,
                                                     const ns::Ref<ns::Dictionary>& replacements);

}  // namespace basalt
