// The hook for exceptions nothing catches. The handler set here is called
// by the process's terminate handler with the exception that is ending the
// process: a platform exception as it is, any other as a platform exception
// named by its type ("std::runtime_error") with its what() as the reason,
// carrying the call stack at the point where nothing caught it. When the
// handler returns, or the process ends for another reason (std::terminate
// without an exception), the process aborts as it would have.
#pragma once

#include "platform/foundation/Exception.hpp"

namespace ns {

using NSUncaughtExceptionHandler = void(const Exception& exception);

// Installs handler (absent removes it) through std::set_terminate.
void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler* handler);
NSUncaughtExceptionHandler* NSGetUncaughtExceptionHandler();

}  // namespace ns
