// One-line text measurement.
#include "platform/appkit/StringDrawing.hpp"

#include <limits>

#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/appkit/TextLayoutEngine.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

Size sizeWithAttributes(const Ref<String>& text, const Ref<Dictionary>& attributes) {
    if (!text) return Size{};
    // Font stays null both without attributes and when they have no font under this key; either
    // way the default below applies.
    auto font = attributes ? attributes->objectForKeyAs<Font>(NSFontAttributeName) : nullptr;
    if (!font) font = Font::systemFontOfSize(12);
    // A single run gives the whole text one font, and the infinite width keeps lines from
    // wrapping. No result from the engine becomes a zero size.
    const auto laidOut =
        detail::layOutText(text->view(), {{text->length(), std::move(font)}}, std::numeric_limits<double>::infinity());
    return laidOut ? laidOut->used : Size{};
}

}  // namespace ns
