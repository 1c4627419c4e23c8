// Prints a failed assertion in the platform's shape and aborts.
#include "platform/foundation/Assert.hpp"

#include <cstdio>
#include <cstdlib>

namespace ns {

void assertionFailure(const char* condition, const char* function, const char* sourceGroup) {
    std::fprintf(stderr, "Assertion failed: (%s), function %s, file %s.\n", condition, function, sourceGroup);
    std::fflush(stderr);
    std::abort();
}

}  // namespace ns
