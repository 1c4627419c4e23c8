// Windows that show lines of text, one label each from the top down: the
// windows of an interface resource and the about panel.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Geometry.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

class Window;

// A hidden window of title over frame, with a label for each line.
Ref<Window> windowWithLines(const Ref<String>& title, Rect frame, unsigned long styleMask,
                            const std::vector<Ref<String>>& lines);

}  // namespace ns
