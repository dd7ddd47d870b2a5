#pragma once
// A confirmation code that arrives as a notification (local mode's stand-in for the text
// message a phone gets): its data names the phone number and carries the code. Tapping it
// types the code into the phone sign-in when that is waiting for the code of the same number.
#include <optional>
#include <string>

#include "platform/push.h"

namespace zorvex {

struct CodeNotification {
    static constexpr const char* kKind = "confirmation_code";

    static PushNotification Make(const std::string& phone, const std::string& code);
    // The phone number and code of a code notification; nothing for any other notification or
    // a code that is not six digits.
    struct Parts {
        std::string phone;
        std::string code;
    };
    static std::optional<Parts> Read(const PushNotification& notification);
};

}  // namespace zorvex
