// The platform exception a call raises, by name, for tests that check which
// error an operation raises.
#pragma once

#include <string>

#include "platform/foundation/Exception.hpp"
#include "platform/foundation/String.hpp"

namespace testing_support {

// The name of the platform exception call raises, or "" when it raises none.
template <class Call>
std::string raisedName(Call&& call) {
    try {
        call();
    } catch (const ns::Exception& exception) {
        return ns::utf8(exception.name());
    }
    return "";
}

}  // namespace testing_support
