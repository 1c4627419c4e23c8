// The selected tab's place.
#include "Basalt/AppKit+Halvern/TabViewSelection.hpp"

#include "platform/appkit/TabView.hpp"

namespace basalt {

long selectedTabViewIndex(const ns::Ref<ns::TabView>& tabView) {
    return tabView ? tabView->indexOfTabViewItem(tabView->selectedTabViewItem()) : 0;
}

}  // namespace basalt
