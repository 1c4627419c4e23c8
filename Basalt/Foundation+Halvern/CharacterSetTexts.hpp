// Character sets written out as text, to see what they hold: the members of
// the Basic Multilingual Plane below U+FFFF, in ascending order. Members
// beyond it are left out. An absent receiver gives absent.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class CharacterSet;
}  // namespace ns

namespace basalt {

// Every member code unit from U+0000 up to, but not including, U+FFFF, one
// after another; "" for a set without any.
ns::Ref<ns::String> stringRepresentation(const ns::Ref<ns::CharacterSet>& set);
// One line "unichar <code in decimal>: <the character>\n" per member code
// unit from U+0001 up to, but not including, U+FFFF: U+0000 is never listed.
ns::Ref<ns::String> stringRepresentationLong(const ns::Ref<ns::CharacterSet>& set);

}  // namespace basalt
