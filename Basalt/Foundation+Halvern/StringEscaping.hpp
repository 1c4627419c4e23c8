// Percent escaping of text for a URL query, and its reverse. The platform
// offers two generations of these calls; the application-kit version number
// (ns::NSAppKitVersionNumber) picks the generation, as it does on the
// platform: 1265 and later use the newer calls.
//
// Newer: escaped() writes every character outside the query-allowed set of
// RFC 3986 as its UTF-8 bytes, each "%" and two upper-case hex digits;
// unescaped() turns each "%" and two hex digits into that byte and reads the
// bytes as strict UTF-8.
//
// Older: escaped() escapes the characters that are not legal in a URL, with
// no legal character escaped as well and no illegal one spared; unescaped()
// replaces every escape sequence, none left escaped.
//
// An absent receiver gives absent.
#pragma once

#include "platform/foundation/Object.hpp"

namespace basalt {

// Never absent for a present receiver. An unpaired surrogate, which has no
// UTF-8 form, is escaped as U+FFFD.
ns::Ref<ns::String> escaped(const ns::Ref<ns::String>& text);
// Absent when a "%" is not followed by two hex digits or the bytes are not
// well-formed UTF-8.
ns::Ref<ns::String> unescaped(const ns::Ref<ns::String>& text);

}  // namespace basalt
