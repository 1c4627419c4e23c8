// Actions sent by name.
#include "platform/appkit/Action.hpp"

#include "platform/foundation/MessageSending.hpp"

namespace ns {

Action Action::named(std::u16string_view name) {
    return Action([message = Selector::named(name)](Object& target, const Ref<Object>& sender) {
        if (!respondsToSelector(target, message)) return false;
        const Ref<Object> arguments[] = {sender};
        sendMessage(target.self(), message, arguments);
        return true;
    });
}

}  // namespace ns
