/*
 * Packs a phone number and its confirmation code into a notification and unpacks them again. Make
 * checks nothing; Read does the checking, so a notification with malformed data yields nothing.
 */
#include "app/onboard/code_notification.h"

#include <algorithm>
#include <cctype>

#include "app/onboard/phone_login_modal.h"

namespace zorvex {

namespace {
bool digitsOnly(const std::string& s) {
    // An empty string needs its own test, since all_of is true for it. The unsigned char keeps
    // isdigit defined for bytes above 127.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}
}  // namespace

PushNotification CodeNotification::Make(const std::string& phone, const std::string& code) {
    PushNotification n;
    n.title = "Zorvex";
    n.body = "Your Zorvex code is " + code + ". Tap to enter it.";
    n.data = {{"kind", kKind}, {"phone", phone}, {"code", code}};
    return n;
}

std::optional<CodeNotification::Parts> CodeNotification::Read(const PushNotification& notification) {
    // A missing field reads as empty, which the checks below refuse.
    auto field = [&](const char* key) -> std::string {
        auto it = notification.data.find(key);
        return it == notification.data.end() ? std::string() : it->second;
    };
    if (field("kind") != kKind) return std::nullopt;
    Parts parts{field("phone"), field("code")};
    if (!digitsOnly(parts.phone) || !digitsOnly(parts.code) ||
        parts.code.size() != static_cast<std::size_t>(PhoneLoginModal::MAX_DIGITS))
        return std::nullopt;
    return parts;
}

}  // namespace zorvex
