// The emblem icon that shows a badge in GNOME Files. The extension registers
// an image for each badge; that image is installed in the icon theme as
// "emblem-pelloray-" and the image's name without its extension, so
// green.svg is shown as the emblem "emblem-pelloray-green".
#pragma once

#include <string>

#include "platform/foundation/URL.hpp"

namespace pelloray::nautilus {

inline constexpr std::string_view kEmblemPrefix = "emblem-pelloray-";

// The emblem for a badge's image; empty when the badge has no image.
std::string emblemNameForImage(const ns::Ref<ns::URL>& image);

}  // namespace pelloray::nautilus
