#pragma once
// Runtime permissions and the system settings screen, as the game sees them (Android's model:
// a permission is granted or not; asking shows the system prompt, whose answer comes back when
// the game returns to the foreground; the system may advise to explain the reason first). A
// desktop has no runtime permissions: the fallback grants everything and has no settings screen.
#include <memory>
#include <string>
#include <string_view>

#include "platform/event.h"

namespace zorvex {

namespace permission {
inline constexpr std::string_view READ_CONTACTS = "android.permission.READ_CONTACTS";
inline constexpr std::string_view ACCESS_FINE_LOCATION = "android.permission.ACCESS_FINE_LOCATION";
}  // namespace permission

class Permissions {
public:
    virtual ~Permissions() = default;

    virtual bool granted(std::string_view permission) const = 0;
    // Shows the system prompt. Answer: answered (from the next frame on), then resumed.
    virtual void request(std::string_view permission) = 0;
    // Whether the system advises explaining why before asking again; false when it cannot tell.
    virtual bool shouldShowRationale(std::string_view permission) const = 0;
    // Opens the system screen with this application's details (on Android the intent
    // "android.settings.APPLICATION_DETAILS_SETTINGS" for "package:<name>"); false when there
    // is none. Failures are swallowed.
    virtual bool openApplicationSettings() = 0;

    Event<const std::string&, bool> answeredEvent;  // permission, granted
    Event<> resumedEvent;                            // the game is in the foreground again

    static Permissions& current();
    static std::shared_ptr<Permissions> install(std::shared_ptr<Permissions> permissions);
};

// Everything granted, nothing to open: the desktop.
class DesktopPermissions : public Permissions {
public:
    bool granted(std::string_view) const override { return true; }
    void request(std::string_view) override {}
    bool shouldShowRationale(std::string_view) const override { return false; }
    bool openApplicationSettings() override { return false; }
};

}  // namespace zorvex
