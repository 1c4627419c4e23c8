// Running a command, described by a list of texts, as a child process: the
// first member is the program's absolute path, the others its arguments,
// each passed as one argument with no shell in between. The call blocks
// until the child has closed its output and exited, and answers everything
// it wrote to standard output and standard error, interleaved as written,
// as one text.
//
// The child inherits the caller's environment, working folder and standard
// input. There is no time limit: a child that never ends blocks the caller.
// Calls on different threads are independent.
#pragma once

#include <cstdint>

#include "platform/foundation/Object.hpp"

namespace ns {
class Array;
}  // namespace ns

namespace basalt {

// The child's output decoded as UTF-8. Absent when the program could not be
// started (terminationStatus then keeps its value), when the output is not
// well-formed UTF-8 (terminationStatus is still set), and for an absent or
// empty list. A non-zero exit is no failure: the output is answered and the
// status goes to terminationStatus, which may be null.
//
// Arguments whose lengths add up to more than 200,000 UTF-16 units are
// reported at level 3, as the system would likely refuse them; the child is
// started all the same.
ns::Ref<ns::String> runAsTaskWithTerminationStatus(const ns::Ref<ns::Array>& command, std::int64_t* terminationStatus);
ns::Ref<ns::String> runAsTask(const ns::Ref<ns::Array>& command);

}  // namespace basalt
