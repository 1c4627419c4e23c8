// The description of lists, dictionaries and sets, in the old-style
// property-list syntax the platform prints them in:
//
//     {
//         name = "Gr\U00fc\U00dfe";
//         sizes =     (
//             1,
//             "2.5"
//         );
//     }
//
// Each level indents four spaces. A nested collection starts with its own
// level's indentation, so it stands one level further in than its first
// line's position suggests ("sizes =     (", and eight spaces before a list
// inside a list). Members are separated by ",\n", dictionary entries end in
// ";\n" and are sorted by key where the keys are texts. Any other member
// prints its description, in double quotes unless it is a non-empty run of
// ASCII letters and digits (so "-3", "2.5" and "<null>" are quoted); byte
// data prints bare.
#pragma once

#include <string>

#include "platform/foundation/Object.hpp"

namespace ns::detail {

// Appends the description of object as a member at depth (0 for the
// outermost collection).
void appendNestedDescription(std::u16string& out, const Object& object, int depth);

}  // namespace ns::detail
