// Paths written so that each item keeps to one line whatever its name
// holds. A backslash, tab, line feed and carriage return are written as
// \\, \t, \n and \r, every other control character (U+0000 to U+001F,
// U+007F) as \xHH.
#pragma once

#include <string>
#include <string_view>

namespace pelloray::finder {

// For scripts: the escapes above; every other byte as it is, so a name
// that is not UTF-8 keeps its bytes.
std::string escapedForLine(std::string_view bytes);

// For people: the escapes above, and also \xHH for each byte that is not
// part of well-formed UTF-8 and for the C1 control characters (U+0080 to
// U+009F), which a terminal would act on.
std::string escapedForReading(std::string_view bytes);

}  // namespace pelloray::finder
