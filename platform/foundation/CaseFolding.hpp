// Unicode case folding, the ground of the platform's case-insensitive
// comparisons and searches: two texts that differ only in case fold to the
// same units.
#pragma once

#include <string>
#include <string_view>

namespace ns::unicode {

// Full default case folding (so "ß" folds to "ss"); the result can be longer
// than the text. Unpaired surrogates stay as they are.
std::u16string foldCase(std::u16string_view text);

}  // namespace ns::unicode
