// Text measured by a layout manager in a container of unlimited height.
#include "Basalt/Foundation+Halvern/StringMeasurement.hpp"

#include <limits>

#include "platform/appkit/AttributedString.hpp"
#include "platform/appkit/Font.hpp"
#include "platform/appkit/LayoutManager.hpp"
#include "platform/appkit/TextContainer.hpp"
#include "platform/appkit/TextStorage.hpp"
#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

ns::Size sizeUsingFont(const ns::Ref<ns::String>& text, const ns::Ref<ns::Font>& font, double maxWidth) {
    if (!text) return ns::Size{};
    const auto storage = ns::TextStorage::withString(text);
    const auto container = ns::TextContainer::withContainerSize(ns::Size{maxWidth, std::numeric_limits<double>::max()});
    const auto manager = ns::LayoutManager::layoutManager();
    manager->addTextContainer(container);
    storage->addLayoutManager(manager);
    storage->beginEditing();
    storage->setAttributes(ns::Dictionary::withEntries({{ns::String::withUnits(ns::NSFontAttributeName), font}}),
                           ns::makeRange(0, text->length()));
    storage->endEditing();
    manager->glyphRangeForTextContainer(container);
    return manager->usedRectForTextContainer(container).size;
}

}  // namespace basalt
