// The errors of a list walk.
#include "Basalt/Foundation+Halvern/ArrayWalk.hpp"

#include <string>

#include "Basalt/Basalt/Constructors.hpp"
#include "platform/foundation/Exception.hpp"

namespace basalt::detail {

void raiseMutatedWhileWalking(const ns::Array& list) {
    ns::Exception::raise(ns::NSGenericException,
                         makeString("*** Collection <%s: %p> was mutated while being enumerated.",
                                    std::string(list.className()), static_cast<const void*>(&list)));
}

void requireCallable(bool present, const char* operation) {
    if (!present)
        ns::Exception::raise(ns::NSInvalidArgumentException, std::string(operation) + ": the block to run is absent");
}

}  // namespace basalt::detail
