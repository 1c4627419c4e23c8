// Case mapping of text by the Unicode rules, independent of the user's
// language (the root locale), as the platform's lowercaseString does.
#pragma once

#include <string>
#include <string_view>

namespace ns::unicode {

// Full lower-case mapping, so the result can differ in length.
std::u16string lowercase(std::u16string_view text);

}  // namespace ns::unicode
