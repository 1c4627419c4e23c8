// Removing and replacing every occurrence of a text: literal, case-sensitive,
// left to right, without overlap.
//
// Each returns an unchangeable text; when nothing occurs that is the receiver
// itself, or an unchangeable copy of a changeable receiver. An absent
// receiver gives absent; an absent text argument counts as the empty text,
// and an empty search text occurs nowhere.
#pragma once

#include "platform/foundation/Object.hpp"

namespace basalt {

ns::Ref<ns::String> removed(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& search);
ns::Ref<ns::String> replaced(const ns::Ref<ns::String>& text, const ns::Ref<ns::String>& search,
                             const ns::Ref<ns::String>& replacement);

}  // namespace basalt
