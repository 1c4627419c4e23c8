// Trimming and shortening text: white space (and line ends) off both ends,
// the characters of a set off one end, and a cut to a maximum length.
//
// Each returns an unchangeable text; when nothing is cut that is the
// receiver itself, or an unchangeable copy of a changeable receiver. An
// absent receiver gives absent; an absent set holds no characters.
#pragma once

#include <cstdint>

#include "platform/foundation/Object.hpp"

namespace ns {
class CharacterSet;
}  // namespace ns

namespace basalt {

// Without spaces and tabs at both ends; line ends stay.
ns::Ref<ns::String> trimmedOfWhitespace(const ns::Ref<ns::String>& text);
// Without white space and line ends at both ends.
ns::Ref<ns::String> trimmedOfWhitespaceAndNewlines(const ns::Ref<ns::String>& text);
// From the first character not in set to the end; empty when every
// character is in set. Characters are code points, so a surrogate pair is
// tested, and kept or cut, whole.
ns::Ref<ns::String> stringByTrimmingLeadingCharactersInSet(const ns::Ref<ns::String>& text,
                                                           const ns::Ref<ns::CharacterSet>& set);
// From the start up to and including the last character not in set; empty
// when every character is in set.
ns::Ref<ns::String> stringByTrimmingTrailingCharactersInSet(const ns::Ref<ns::String>& text,
                                                            const ns::Ref<ns::CharacterSet>& set);
// The first maximumLength UTF-16 units when the text is longer, otherwise
// the text. The cut counts units, as every length here does, so it can fall
// between the two units of a surrogate pair.
ns::Ref<ns::String> clamp(const ns::Ref<ns::String>& text, std::uint64_t maximumLength);

}  // namespace basalt
