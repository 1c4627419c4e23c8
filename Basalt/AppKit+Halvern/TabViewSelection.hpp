// Which tab of a tab view is selected, by its place.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class TabView;
}  // namespace ns

namespace basalt {

// The place of the selected tab item among the tab view's items;
// NSNotFound when no item is selected, 0 for an absent tab view.
long selectedTabViewIndex(const ns::Ref<ns::TabView>& tabView);

}  // namespace basalt
