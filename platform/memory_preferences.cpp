/*
 * Keeps preferences in two maps: reads and changes work on values_, and save copies it to saved_,
 * which discardUnsaved copies back. Nothing reaches saved_ after construction except through save.
 */
#include "platform/memory_preferences.h"

namespace zorvex {

std::string MemoryPreferences::getString(std::string_view key, std::string_view defaultValue) const {
    auto it = values_.find(key);
    if (it != values_.end())
        if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    return std::string(defaultValue);
}

int MemoryPreferences::getInt(std::string_view key, int defaultValue) const {
    auto it = values_.find(key);
    // A key stored as a string falls through to the default here, though hasKey reports it as
    // present.
    if (it != values_.end())
        if (const int* number = std::get_if<int>(&it->second)) return *number;
    return defaultValue;
}

void MemoryPreferences::setString(std::string_view key, std::string_view value) {
    values_.insert_or_assign(std::string(key), Value(std::string(value)));
}

void MemoryPreferences::setInt(std::string_view key, int value) {
    // Replaces the type as well as the value, so an earlier string under this key is gone.
    values_.insert_or_assign(std::string(key), Value(value));
}

bool MemoryPreferences::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void MemoryPreferences::deleteKey(std::string_view key) {
    if (auto it = values_.find(key); it != values_.end()) values_.erase(it);
}

void MemoryPreferences::deleteAll() { values_.clear(); }

// Copies the whole map, so deletions are saved too.
void MemoryPreferences::save() { saved_ = values_; }

}  // namespace zorvex
