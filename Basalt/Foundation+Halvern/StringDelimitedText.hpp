// Delimiter-separated values: comma-, semicolon- or tab-separated text with
// double-quote quoting, read into rows of fields.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
}  // namespace ns

namespace basalt {

// The rows of the text, each a list of at least one field text, in the
// order of the input. delimiter must be one UTF-16 unit; any other (absent,
// empty, longer) gives absent. The empty text gives the empty list.
//
// A row ends at a run of line-end characters outside quotes, so blank lines
// make no rows; a line of blanks is a row of one field of blanks. A double
// quote anywhere in a field switches quoting, and never reaches the field;
// inside quotes a doubled quote is one quote, and the delimiter and line
// ends are field text. A quote left open runs to the end of the text.
// Blanks (general category Zs and the tab, unless the tab is the delimiter)
// after a delimiter are skipped; blanks anywhere else stay. Empty fields
// between delimiters stay, but an empty last field is dropped: "a,b," is a
// and b, ",a" is an empty field and a.
ns::Ref<ns::Array> parsedDSVWithDelimiter(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& delimiter);

}  // namespace basalt
