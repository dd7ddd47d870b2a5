#pragma once
// The phone number a new account was just made with on this device. The phone sign-in makes the
// account from the number the player typed, and the start-up then asks the new account to add
// (and confirm) a phone: that step opens with the same number already in, instead of asking for
// it a second time, also when the game was closed in between. The number is kept in the device's
// preferences ("signup_phone") until the step is done or skipped; it belongs to the account
// signed in when it was kept, so a logout or another account's sign-in drops it (see
// AppSettings::Save). It is only shown for the account whose record carries that very number,
// and the code the server sends must still be confirmed. Never logged. Main thread only.
#include <string>

#include "net/records/full_user_payload.h"

namespace zorvex::startup {

class SignupPhone {
public:
    // Keeps `digits` for the account signed in now, durably.
    static void remember(const std::string& digits);
    // The number to show in the add-a-phone step of `record`'s account: the kept one when the
    // record carries that very number and it is not verified yet, else empty (and a kept
    // number the record does not bear out is dropped).
    static std::string prefillFor(const FullUserPayload& record);
    // Drops the kept number (the step was done or skipped).
    static void forget();
};

}  // namespace zorvex::startup
