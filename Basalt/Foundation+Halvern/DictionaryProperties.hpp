// Property-style reads of dictionary entries: a dictionary answers a message
// it has no method for with its entry under the message's name, so
//
//     ns::sendMessage(dictionary, ns::Selector::named(u"title"))
//
// is the dictionary's entry under "title", or absent when it has none. The
// messages dictionaries do implement ("count", "allKeys", ...) keep their
// meaning. A name that takes arguments keeps its colons in the key that is
// looked up ("title:" reads the entry "title:"), and its arguments are not
// used.
//
// The platform's runtime asks the dictionary what to do with such a message:
// its signature is always that of valueForKey: (every message here takes and
// answers objects), and forwardInvocation rewrites it. Including this header
// registers the forwarding when the program starts, as the platform loads
// the library's extensions with the library.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {
class Dictionary;
class Invocation;
}  // namespace ns

namespace basalt {

// Turns invocation into valueForKey: with the text of its name as the
// argument and sends it to dictionary; the entry is its return value.
void forwardInvocation(const ns::Ref<ns::Dictionary>& dictionary, ns::Invocation& invocation);

namespace detail {
// Makes forwardInvocation the dictionaries' forwarder; answers true.
bool registerDictionaryForwarding();
inline const bool kDictionaryForwardingRegistered = registerDictionaryForwarding();
}  // namespace detail

}  // namespace basalt
