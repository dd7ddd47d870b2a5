#include "platform/preferences.h"

#include "platform/memory_preferences.h"
#include "platform/service_slot.h"

namespace zorvex {
namespace {
using Slot = ServiceSlot<Preferences, MemoryPreferences, std::unique_ptr<Preferences>>;
}  // namespace

Preferences& Preferences::current() { return Slot::current(); }

// Installing nothing goes back to a fresh in-memory store rather than leaving none.
void Preferences::install(std::unique_ptr<Preferences> preferences) { Slot::install(std::move(preferences)); }

}  // namespace zorvex
