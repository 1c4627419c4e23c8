// Whether this test program runs under the address and undefined-behaviour
// sanitizers. Their runtime needs descriptors of its own to check memory (a
// pipe to test whether an address can be read), so a test that takes every
// descriptor away from its process cannot run under them.
#pragma once

namespace testing_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#else
inline constexpr bool kUnderSanitizers = false;
#endif

inline constexpr const char* kSanitizersNeedDescriptors =
    "the sanitizers' runtime needs descriptors of its own, which this test takes away";

}  // namespace testing_support
