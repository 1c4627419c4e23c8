// The dictionaries' forwarder: a message becomes valueForKey: with its name.
#include "Basalt/Foundation+Halvern/DictionaryProperties.hpp"

#include "platform/foundation/Dictionary.hpp"
#include "platform/foundation/MessageSending.hpp"
#include "platform/foundation/String.hpp"

namespace basalt {

void forwardInvocation(const ns::Ref<ns::Dictionary>& dictionary, ns::Invocation& invocation) {
    static const auto valueForKey = ns::Selector::named(u"valueForKey:");
    invocation.setArguments({ns::NSStringFromSelector(invocation.selector())});
    invocation.setSelector(valueForKey);
    invocation.invokeWithTarget(dictionary);
}

namespace detail {

bool registerDictionaryForwarding() {
    ns::registerForwarder<ns::Dictionary>([](const ns::Ref<ns::Object>& receiver, ns::Invocation& invocation) {
        forwardInvocation(std::static_pointer_cast<ns::Dictionary>(receiver), invocation);
    });
    return true;
}

}  // namespace detail

}  // namespace basalt
