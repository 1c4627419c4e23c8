// Menus: a title and items in order, each item a command (a title, an
// action sent to a target, a key equivalent) or a separator, and possibly
// the holder of a submenu. The application's main menu is a menu whose
// items hold the menus of the menu bar, the first of them the application
// menu. Nothing draws a menu bar: setting the main menu hands it to the
// presenter (AlertPresenter.hpp), which offers its commands to a user.
// Menus are used on the main thread.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/appkit/Action.hpp"
#include "platform/foundation/Object.hpp"

namespace ns {

class Menu;

class MenuItem final : public Object {
public:
    MenuItem(Passkey<MenuItem>, Ref<String> title, Action action, Ref<String> keyEquivalent);

    static Ref<MenuItem> withTitle(const Ref<String>& title, Action action, const Ref<String>& keyEquivalent);
    // The line between groups of items; it has no title and does nothing.
    static Ref<MenuItem> separatorItem();

    const Ref<String>& title() const noexcept { return title_; }
    bool isSeparatorItem() const noexcept { return separator_; }
    // What typed on its own chooses the item (the platform's key with the
    // command key); the empty text for none.
    const Ref<String>& keyEquivalent() const noexcept { return keyEquivalent_; }
    bool isEnabled() const noexcept { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // The target is not kept: whoever sets it keeps it alive. Without one,
    // the action goes to the application or its delegate
    // (Application::sendAction).
    Ref<Object> target() const { return target_.lock(); }
    void setTarget(const Ref<Object>& target) { target_ = target; }
    const Action& action() const noexcept { return action_; }
    void setAction(Action action) { action_ = std::move(action); }

    const Ref<Menu>& submenu() const noexcept { return submenu_; }
    void setSubmenu(const Ref<Menu>& submenu) { submenu_ = submenu; }

    std::string_view className() const override;

private:
    Ref<String> title_;
    Action action_;
    Ref<String> keyEquivalent_;
    std::weak_ptr<Object> target_;
    Ref<Menu> submenu_;
    bool enabled_ = true;
    bool separator_ = false;
};

class Menu final : public Object {
public:
    Menu(Passkey<Menu>, Ref<String> title);

    static Ref<Menu> withTitle(const Ref<String>& title);

    const Ref<String>& title() const noexcept { return title_; }
    const std::vector<Ref<MenuItem>>& itemArray() const noexcept { return items_; }
    void addItem(const Ref<MenuItem>& item);

    // Sends the item's action with the item as sender, as choosing it does;
    // false when the item is disabled, a separator, or nothing took its
    // action.
    bool performActionForItemAtIndex(std::size_t index) const;
    // Chooses the enabled item with key as its key equivalent, in this menu
    // or one of its submenus (depth first, in order); false when none has
    // it or its action was not performed.
    bool performKeyEquivalent(std::u16string_view key) const;

    std::string_view className() const override;

private:
    Ref<String> title_;
    std::vector<Ref<MenuItem>> items_;
};

}  // namespace ns
