#pragma once
// The phone number a new account was just made with on this device. The phone sign-in makes the
// account from the number the player typed, and the start-up then asks the new account to add
// (and confirm) a phone: that step opens with the same number already in, instead of asking for
// it a second time. The number is kept in memory for the run only, and is used only for the
// account whose record carries it; the code the server sends must still be confirmed. Main
// thread only.
#include <string>

#include "net/records/full_user_payload.h"

namespace zorvex::startup {

class SignupPhone {
public:
    static void remember(std::string digits);
    // The number to show in the add-a-phone step of `record`'s account: the remembered one when
    // the record carries that very number, else empty.
    static std::string prefillFor(const FullUserPayload& record);
    static void forget();

private:
    static inline std::string digits_;
};

}  // namespace zorvex::startup
