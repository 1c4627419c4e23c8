// Pop-up buttons and their items.
#include "platform/appkit/PopUpButton.hpp"

#include <algorithm>

#include "platform/foundation/Exception.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

PopUpButton::PopUpButton(Rect frame) : Button(frame) { setTitle(String::empty()); }

void PopUpButton::addItemWithTitle(const Ref<String>& title) {
    if (!title) Exception::raise(NSInvalidArgumentException, "-[NSPopUpButton addItemWithTitle:]: nil title");
    const auto selectedTitle = titleOfSelectedItem();
    const auto same =
        std::find_if(items_.begin(), items_.end(), [&](const auto& item) { return ns::isEqual(item, title); });
    if (same != items_.end()) items_.erase(same);
    items_.push_back(cast<String>(title->copy()));
    // The selection stays on its item; a removed selected item gives way to
    // its new self at the end, and a first item is selected as it comes.
    const auto kept = std::find_if(items_.begin(), items_.end(),
                                   [&](const auto& item) { return selectedTitle && ns::isEqual(item, selectedTitle); });
    selected_ = kept != items_.end() ? static_cast<long>(kept - items_.begin()) : 0;
    showSelectedTitle();
}

void PopUpButton::removeAllItems() {
    items_.clear();
    selected_ = -1;
    showSelectedTitle();
}

void PopUpButton::selectItemAtIndex(long index) {
    selected_ = index >= 0 && index < numberOfItems() ? index : -1;
    showSelectedTitle();
}

Ref<String> PopUpButton::titleOfSelectedItem() const {
    return selected_ >= 0 ? items_[static_cast<std::size_t>(selected_)] : nullptr;
}

std::string_view PopUpButton::className() const { return "NSPopUpButton"; }

void PopUpButton::showSelectedTitle() {
    const auto shown = titleOfSelectedItem();
    setTitle(shown ? shown : String::empty());
}

}  // namespace ns
