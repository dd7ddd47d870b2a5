#include "platform/preferences.h"

#include "platform/memory_preferences.h"

namespace zorvex {
namespace {

std::unique_ptr<Preferences>& installed() {
    static std::unique_ptr<Preferences> preferences = std::make_unique<MemoryPreferences>();
    return preferences;
}

}  // namespace

Preferences& Preferences::current() { return *installed(); }

void Preferences::install(std::unique_ptr<Preferences> preferences) {
    // Installing nothing goes back to a fresh in-memory store rather than leaving none.
    installed() = preferences ? std::move(preferences) : std::make_unique<MemoryPreferences>();
}

}  // namespace zorvex
