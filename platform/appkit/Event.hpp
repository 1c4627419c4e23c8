// The modifier keys held at this moment. Without a window system no key is
// ever held, so the flags are 0 unless a test or a host sets them.
#pragma once

#include <cstdint>

namespace ns {

enum NSEventModifierFlags : std::uint64_t {
    NSEventModifierFlagCapsLock = 1ULL << 16,
    NSEventModifierFlagShift = 1ULL << 17,
    NSEventModifierFlagControl = 1ULL << 18,
    NSEventModifierFlagOption = 1ULL << 19,
    NSEventModifierFlagCommand = 1ULL << 20,
};

class Event {
public:
    static std::uint64_t modifierFlags();
    // Holds the keys of flags down from now on; 0 lets them go.
    static void setModifierFlags(std::uint64_t flags);
};

}  // namespace ns
