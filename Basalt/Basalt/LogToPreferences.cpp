// Log records in the preference store: a ring of ten slots per level, written
// for every logged message, and a ring of 43 slots for the application's own
// records. Each slot holds "date: <UTC date> message: <text>".
//
// The counters that name the next slot of each ring live in process memory
// only, so every run starts each ring at slot 0 again; the dates in the
// values, not the slot numbers, tell the records of several runs apart.
#include <atomic>

#include "Basalt/Basalt/Log.hpp"
#include "Basalt/Foundation+Halvern/PreferenceAccessors.hpp"
#include "platform/foundation/Date.hpp"

namespace basalt {

namespace {

constexpr std::int32_t kSlotsPerLevel = 10;
constexpr std::int32_t kFreeFormSlots = 43;

std::array<std::atomic<std::int32_t>, kLogLevelCount> levelCounters{};
std::atomic<std::int32_t> freeFormCounter{0};

// The slot the counter names, with the counter moved on to the next one
// (after the last slot, to slot 0) in the same indivisible step: loggers on
// several threads each get a slot of their own, in ring order, and none is
// skipped.
std::int32_t takeSlot(std::atomic<std::int32_t>& counter, std::int32_t slotCount) {
    std::int32_t slot = counter.load(std::memory_order_relaxed);
    while (!counter.compare_exchange_weak(slot, slot + 1 < slotCount ? slot + 1 : 0, std::memory_order_relaxed)) {}
    return slot;
}

ns::Ref<ns::String> slotValue(const ns::Ref<ns::String>& message) {
    return makeString("date: %@ message: %@", ns::Date::date(), message);
}

}  // namespace

void _hv_log_toprefs(std::int32_t level, const ns::Ref<ns::String>& message) {
    NS_ASSERT(level < 8, "_hv_log_toprefs", kBasaltGroup);
    // Callers check the lower bound; checked again here because the level
    // picks a counter.
    NS_ASSERT(level >= 0, "_hv_log_toprefs", kBasaltGroup);
    const auto slot = takeSlot(levelCounters[static_cast<std::size_t>(level)], kSlotsPerLevel);
    setDefaultString(makeString("basalt_asl_lev%i_pos%i", level, slot), slotValue(message));
}

void log_to_prefs(const ns::Ref<ns::String>& message) {
    const auto slot = takeSlot(freeFormCounter, kFreeFormSlots);
    setDefaultString(makeString("basalt_logtoprefs_pos%i", slot), slotValue(message));
}

}  // namespace basalt
