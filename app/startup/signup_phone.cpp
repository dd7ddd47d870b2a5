#include "app/startup/signup_phone.h"

namespace zorvex::startup {

void SignupPhone::remember(std::string digits) { digits_ = std::move(digits); }

std::string SignupPhone::prefillFor(const FullUserPayload& record) {
    if (digits_.empty() || record.phone_verified == "1" || record.phone_number != digits_) return {};
    return digits_;
}

void SignupPhone::forget() { digits_.clear(); }

}  // namespace zorvex::startup
