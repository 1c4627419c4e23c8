// Pop-up buttons: a list of items by title, one of them selected and shown
// as the button's title. A new pop-up selects its first item as it is added.
#pragma once

#include <vector>

#include "platform/appkit/Button.hpp"

namespace ns {

class PopUpButton final : public Button {
public:
    explicit PopUpButton(Rect frame);

    // Adds an item at the end. An item of the same title is taken out first,
    // as the platform does.
    void addItemWithTitle(const Ref<String>& title);
    void removeAllItems();
    const std::vector<Ref<String>>& itemTitles() const noexcept { return items_; }
    long numberOfItems() const noexcept { return static_cast<long>(items_.size()); }

    // -1 when there are no items.
    long indexOfSelectedItem() const noexcept { return selected_; }
    // Selects the item at index; -1 or an index past the items selects none.
    void selectItemAtIndex(long index);
    // Absent when no item is selected.
    Ref<String> titleOfSelectedItem() const;

    std::string_view className() const override;

private:
    void showSelectedTitle();

    std::vector<Ref<String>> items_;
    long selected_ = -1;
};

}  // namespace ns
