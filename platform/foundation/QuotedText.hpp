// Text in double quotes with backslash escapes, as predicate formats and
// collection descriptions print texts.
#pragma once

#include <string>
#include <string_view>

namespace ns::detail {

// Which characters a quoted text escapes besides '"' and '\'.
enum class QuoteEscapes {
    // Line feed, carriage return, tab and U+0000: what the predicate format
    // reads back.
    Predicate,
    // Every C escape ("\n", "\t", "\a", ...), "\ooo" in octal for the other
    // control characters and "\Uxxxx" for every unit beyond ASCII, as
    // collection descriptions print them.
    Description,
};

void appendQuotedText(std::u16string& out, std::u16string_view text, QuoteEscapes escapes = QuoteEscapes::Predicate);

}  // namespace ns::detail
