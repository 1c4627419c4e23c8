// The modifier-key state, one value for the process.
#include "platform/appkit/Event.hpp"

#include <atomic>

namespace ns {

namespace {

std::atomic<std::uint64_t> heldModifiers{0};

}  // namespace

std::uint64_t Event::modifierFlags() { return heldModifiers; }

void Event::setModifierFlags(std::uint64_t flags) { heldModifiers = flags; }

}  // namespace ns
