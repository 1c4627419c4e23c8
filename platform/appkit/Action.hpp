// The action a control sends: a method of its target's class that takes the
// sender, as the platform's selectors are. A selector names no class of its
// own; sent to a target of another class, it does nothing and says so.
#pragma once

#include <functional>

#include "platform/foundation/Object.hpp"

namespace ns {

class Selector {
public:
    Selector() = default;  // no action

    template <class T>
    static Selector of(void (T::*method)(const Ref<Object>& sender)) {
        return Selector([method](Object& target, const Ref<Object>& sender) {
            auto* receiver = dynamic_cast<T*>(&target);
            if (!receiver) return false;
            (receiver->*method)(sender);
            return true;
        });
    }

    explicit operator bool() const noexcept { return static_cast<bool>(perform_); }
    // Calls the method on target with sender; false when target is not of
    // the method's class, or there is no method.
    bool perform(Object& target, const Ref<Object>& sender) const { return perform_ && perform_(target, sender); }

private:
    using Perform = std::function<bool(Object& target, const Ref<Object>& sender)>;
    explicit Selector(Perform perform) : perform_(std::move(perform)) {}

    Perform perform_;
};

// The selector of method: setAction(selector(&Target::invoke)).
template <class T>
Selector selector(void (T::*method)(const Ref<Object>& sender)) {
    return Selector::of(method);
}

}  // namespace ns
