/*
 * Keeps the number of a fresh sign-up in a single preference and saves after each change, so the
 * number outlasts a restart.
 */
#include "app/startup/signup_phone.h"

#include "app/settings/preference_keys.h"
#include "platform/preferences.h"

namespace zorvex::startup {

void SignupPhone::remember(const std::string& digits) {
    // An empty number clears the kept one instead of storing an empty text.
    if (digits.empty()) return forget();
    Preferences& preferences = Preferences::current();
    preferences.setString(prefs::SIGNUP_PHONE, digits);
    preferences.save();
}

std::string SignupPhone::prefillFor(const FullUserPayload& record) {
    const std::string digits = Preferences::current().getString(prefs::SIGNUP_PHONE);
    if (digits.empty()) return {};
    // Either condition makes the kept number useless for this record, so it is deleted here and
    // later calls find nothing.
    if (record.phone_verified == "1" || record.phone_number != digits) {
        forget();
        return {};
    }
    return digits;
}

void SignupPhone::forget() {
    Preferences& preferences = Preferences::current();
    // With nothing stored there is no write, so callers may call this at will.
    if (!preferences.hasKey(prefs::SIGNUP_PHONE)) return;
    preferences.deleteKey(prefs::SIGNUP_PHONE);
    preferences.save();
}

}  // namespace zorvex::startup
