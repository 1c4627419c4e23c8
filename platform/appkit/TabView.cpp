// Tab views and their items.
#include "platform/appkit/TabView.hpp"

#include <algorithm>
#include <string>

#include "platform/foundation/Exception.hpp"
#include "platform/foundation/Range.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

TabViewItem::TabViewItem(Ref<Object> identifier) : identifier_(std::move(identifier)), label_(String::empty()) {}

// The label is never null: the constructor starts it empty, and null sets it back to empty.
void TabViewItem::setLabel(const Ref<String>& label) { label_ = label ? cast<String>(label->copy()) : String::empty(); }

std::string_view TabViewItem::className() const { return "NSTabViewItem"; }

void TabView::addTabViewItem(const Ref<TabViewItem>& item) {
    if (!item) Exception::raise(NSInvalidArgumentException, "-[NSTabView addTabViewItem:]: nil item");
    // The former owner may be this same tab view, in which case the item moves to the end: adding
    // A again to A, B gives B, A, and if A was selected, B now is. This must come before the back
    // pointer is set, because removal resets it.
    if (const auto other = item->tabView()) other->removeTabViewItem(item);
    items_.push_back(item);
    // The back pointer is weak because the tab view owns its items; a strong one would form a
    // cycle that keeps both alive.
    item->tabView_ = std::static_pointer_cast<TabView>(self());
    if (!selected_) selected_ = item;
    didChange();
}

void TabView::removeTabViewItem(const Ref<TabViewItem>& item) {
    const auto found = std::find(items_.begin(), items_.end(), item);
    if (found == items_.end()) return;
    items_.erase(found);
    item->tabView_.reset();
    // Chosen after the erase, so the front is an item that remains: removing selected B from A, B,
    // C selects A, and removing the last item leaves none selected.
    if (selected_ == item) selected_ = items_.empty() ? nullptr : items_.front();
    didChange();
}

Ref<TabViewItem> TabView::tabViewItemAtIndex(long index) const {
    // The negative test also guards the cast below, which would turn -1 into a huge index.
    if (index < 0 || index >= numberOfTabViewItems())
        Exception::raise(NSRangeException, "-[NSTabView tabViewItemAtIndex:]: index " + std::to_string(index) +
                                               " beyond bounds of " + std::to_string(items_.size()) + " items");
    return items_[static_cast<std::size_t>(index)];
}

long TabView::indexOfTabViewItem(const Ref<TabViewItem>& item) const {
    const auto found = std::find(items_.begin(), items_.end(), item);
    return found == items_.end() || !item ? static_cast<long>(NSNotFound) : static_cast<long>(found - items_.begin());
}

void TabView::selectTabViewItem(const Ref<TabViewItem>& item) {
    // An item from elsewhere, or null, leaves the current selection as it was and reports no
    // change.
    if (std::find(items_.begin(), items_.end(), item) == items_.end()) return;
    selected_ = item;
    didChange();
}

// The lookup raises for a bad index before the selection is touched.
void TabView::selectTabViewItemAtIndex(long index) { selectTabViewItem(tabViewItemAtIndex(index)); }

std::string_view TabView::className() const { return "NSTabView"; }

}  // namespace ns
