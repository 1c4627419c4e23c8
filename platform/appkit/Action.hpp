// The action a control or a menu item sends: a method of its target's class
// that takes the sender, as the platform's selectors are. An action is
// either bound to a C++ method when it is compiled (selector) or a message
// sent by name (Action::named, MessageSending.hpp), as the actions an
// interface resource names are. Sent to a target without that method, it
// does nothing and says so.
#pragma once

#include <functional>
#include <string_view>

#include "platform/foundation/Object.hpp"

namespace ns {

class Action {
public:
    Action() = default;  // no action

    template <class T>
    static Action of(void (T::*method)(const Ref<Object>& sender)) {
        return Action([method](Object& target, const Ref<Object>& sender) {
            auto* receiver = dynamic_cast<T*>(&target);
            if (!receiver) return false;
            (receiver->*method)(sender);
            return true;
        });
    }
    // The message name ("terminate:"), with the sender as its one argument,
    // for the targets whose class registered a method of that name.
    static Action named(std::u16string_view name);

    explicit operator bool() const noexcept { return static_cast<bool>(perform_); }
    // Calls the method on target with sender; false when target has no such
    // method, or there is no action.
    bool perform(Object& target, const Ref<Object>& sender) const { return perform_ && perform_(target, sender); }

private:
    using Perform = std::function<bool(Object& target, const Ref<Object>& sender)>;
    explicit Action(Perform perform) : perform_(std::move(perform)) {}

    Perform perform_;
};

// The action of method: setAction(selector(&Target::invoke)).
template <class T>
Action selector(void (T::*method)(const Ref<Object>& sender)) {
    return Action::of(method);
}

}  // namespace ns
