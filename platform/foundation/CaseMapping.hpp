// The platform's case mappings of text: upper case, lower case and the
// capitalized form. They follow Unicode's full mappings without regard to
// any locale, so a text can grow ("ß" in upper case is "SS") and the result
// is the same for every user.
#pragma once

#include <string>
#include <string_view>

namespace ns::unicode {

std::u16string uppercase(std::u16string_view text);
std::u16string lowercase(std::u16string_view text);
// Each word, a run of characters between white space, with its first letter
// (or digit) in title case and everything after it in lower case: "hELLO
// wORLD" is "Hello World", "o'neil" is "O'neil", "(usa" is "(Usa". White
// space stays as it is.
std::u16string capitalize(std::u16string_view text);

}  // namespace ns::unicode
