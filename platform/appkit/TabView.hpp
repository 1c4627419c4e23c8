// Tab views: a row of tab items, each with a label and a view, one of them
// selected. The first item added is selected as it comes.
#pragma once

#include <memory>
#include <vector>

#include "platform/appkit/View.hpp"

namespace ns {

class TabView;

class TabViewItem final : public Object {
public:
    explicit TabViewItem(Ref<Object> identifier);

    const Ref<Object>& identifier() const noexcept { return identifier_; }
    const Ref<String>& label() const noexcept { return label_; }
    void setLabel(const Ref<String>& label);
    const Ref<View>& view() const noexcept { return view_; }
    void setView(const Ref<View>& view) { view_ = view; }
    // The tab view the item is in, or absent.
    Ref<TabView> tabView() const { return tabView_.lock(); }

    std::string_view className() const override;

private:
    friend class TabView;

    Ref<Object> identifier_;
    Ref<String> label_;
    Ref<View> view_;
    std::weak_ptr<TabView> tabView_;
};

class TabView final : public View {
public:
    explicit TabView(Rect frame) : View(frame) {}

    // Adds item at the end, taking it from another tab view.
    void addTabViewItem(const Ref<TabViewItem>& item);
    // The selection moves to the first item left, if the item was selected.
    void removeTabViewItem(const Ref<TabViewItem>& item);
    const std::vector<Ref<TabViewItem>>& tabViewItems() const noexcept { return items_; }
    long numberOfTabViewItems() const noexcept { return static_cast<long>(items_.size()); }
    // NSRangeException outside the items.
    Ref<TabViewItem> tabViewItemAtIndex(long index) const;
    // The item's place among the items, or NSNotFound.
    long indexOfTabViewItem(const Ref<TabViewItem>& item) const;

    // An item not among these selects nothing.
    void selectTabViewItem(const Ref<TabViewItem>& item);
    void selectTabViewItemAtIndex(long index);  // NSRangeException outside the items
    // Absent when there are no items.
    const Ref<TabViewItem>& selectedTabViewItem() const noexcept { return selected_; }

    std::string_view className() const override;

private:
    std::vector<Ref<TabViewItem>> items_;
    Ref<TabViewItem> selected_;
};

}  // namespace ns
