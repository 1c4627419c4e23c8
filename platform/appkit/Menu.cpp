// Menus and their items, and choosing an item by its key equivalent.
#include "platform/appkit/Menu.hpp"

#include "platform/appkit/Application.hpp"
#include "platform/foundation/String.hpp"

namespace ns {

namespace {

// Null becomes the empty text, so items and menus built through the factories hold a non-null
// title and key equivalent, which performKeyEquivalent reads without a check.
Ref<String> copied(const Ref<String>& text) { return text ? cast<String>(text->copy()) : String::empty(); }

}  // namespace

MenuItem::MenuItem(Passkey<MenuItem>, Ref<String> title, Action action, Ref<String> keyEquivalent)
    : title_(std::move(title)), action_(std::move(action)), keyEquivalent_(std::move(keyEquivalent)) {}

Ref<MenuItem> MenuItem::withTitle(const Ref<String>& title, Action action, const Ref<String>& keyEquivalent) {
    return std::make_shared<MenuItem>(Passkey<MenuItem>(), copied(title), std::move(action), copied(keyEquivalent));
}

Ref<MenuItem> MenuItem::separatorItem() {
    auto item = withTitle(nullptr, Action(), nullptr);
    // The empty action is kept from being sent by the disabled state: performActionForItemAtIndex
    // turns a disabled item away before it reaches sendAction.
    item->separator_ = true;
    item->enabled_ = false;
    return item;
}

std::string_view MenuItem::className() const { return "NSMenuItem"; }

Menu::Menu(Passkey<Menu>, Ref<String> title) : title_(std::move(title)) {}

Ref<Menu> Menu::withTitle(const Ref<String>& title) { return std::make_shared<Menu>(Passkey<Menu>(), copied(title)); }

void Menu::addItem(const Ref<MenuItem>& item) {
    // A null item is dropped, because the methods that walk items_ dereference each entry
    // unchecked.
    if (item) items_.push_back(item);
}

bool Menu::performActionForItemAtIndex(std::size_t index) const {
    if (index >= items_.size()) return false;
    const auto& item = items_[index];
    if (!item->isEnabled()) return false;
    // The target is held weakly, so one that has since been destroyed comes back null here and is
    // sent as though none had been set.
    return Application::sharedApplication()->sendAction(item->action(), item->target(), item);
}

bool Menu::performKeyEquivalent(std::u16string_view key) const {
    // Items without a key equivalent hold the empty text, so an empty key would match the first
    // enabled one of them.
    if (key.empty()) return false;
    for (std::size_t index = 0; index < items_.size(); ++index) {
        const auto& item = items_[index];
        // The first enabled match in this menu ends the search even if its action is not
        // performed; later items with the same key are not tried. A disabled item is passed over,
        // but its submenu is still searched.
        if (item->isEnabled() && item->keyEquivalent()->view() == key) return performActionForItemAtIndex(index);
        // False from a submenu, whether nothing matched or the action was refused, lets the search
        // go on to the next item.
        if (item->submenu() && item->submenu()->performKeyEquivalent(key)) return true;
    }
    return false;
}

std::string_view Menu::className() const { return "NSMenu"; }

}  // namespace ns
