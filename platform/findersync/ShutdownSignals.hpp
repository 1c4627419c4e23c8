// The shutdown signals of an extension's process and of its host: the
// platform layer's (foundation/ShutdownSignals.hpp), which the application
// entry takes the same way.
#pragma once

#include "platform/foundation/ShutdownSignals.hpp"

namespace fi {

using ns::blockShutdownSignals;
using ns::takeShutdownSignal;

}  // namespace fi
