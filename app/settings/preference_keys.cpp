/*
 * Converts stored preference values to and from the sound, hint and highlight settings; the
 * writers leave calling save() to their caller.
 */
#include "app/settings/preference_keys.h"

#include <string>

namespace zorvex::prefs {

bool soundOn(const Preferences& preferences) { return preferences.getInt(SOUND, SOUND_DEFAULT) == 1; }

HintSetting decodeHints(int stored) {
    // The full-hints bit is not consulted: 3 gives on and simple, 5 gives on and full, and 0 reads
    // the same as 4, off and full.
    return HintSetting{(stored & HINTS_ON) != 0, (stored & HINTS_SIMPLE) != 0};
}

int encodeHints(HintSetting setting) {
    return (setting.on ? HINTS_ON : 0) + (setting.simple ? HINTS_SIMPLE : HINTS_FULL);
}

HintSetting readHints(const Preferences& preferences) { return decodeHints(preferences.getInt(SUGGESTIONS, 0)); }

void writeHints(Preferences& preferences, HintSetting setting) {
    preferences.setInt(SUGGESTIONS, encodeHints(setting));
}

bool readHighlighting(const Preferences& preferences) {
    std::string text = preferences.getString(HIGHLIGHTING_ON, "false");
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text == "true";
}

void writeHighlighting(Preferences& preferences, bool on) { preferences.setString(HIGHLIGHTING_ON, on ? "true" : "false"); }

}  // namespace zorvex::prefs
