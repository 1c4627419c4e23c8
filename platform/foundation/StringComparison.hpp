// Comparing text while ignoring case, diacritics or both, as the
// case-insensitive ([c]) and diacritic-insensitive ([d]) comparisons of
// predicates do, and the whole-text wildcard match of LIKE.
//
// Both sides are brought to a folded form first; texts that differ only in
// what the options ignore have the same folded code units, so equality,
// order, prefixes and containment are then plain code-unit operations.
#pragma once

#include <string>
#include <string_view>

namespace ns::text {

struct ComparisonOptions {
    bool caseInsensitive = false;       // Unicode full case folding: "Straße" matches "STRASSE"
    bool diacriticInsensitive = false;  // canonical decomposition, then nonspacing marks removed

    bool any() const noexcept { return caseInsensitive || diacriticInsensitive; }
    bool operator==(const ComparisonOptions&) const = default;
};

// The folded form of text under options; text itself when no option is set.
std::u16string foldForComparison(std::u16string_view text, ComparisonOptions options);

// True when pattern matches all of text: "*" matches any run of characters,
// "?" exactly one character (a whole surrogate pair), "\" makes the next
// pattern character literal. Time is bounded by the product of the lengths.
bool matchesWildcardPattern(std::u16string_view text, std::u16string_view pattern);

}  // namespace ns::text
