/*
 * Decides the permission's state in checkPerm, which runs once to ask and again on return to the
 * foreground, with the flag requested telling the two passes apart.
 */
#include "net/ads/location_request.h"

#include "platform/log.h"
#include "platform/permissions.h"
#include "platform/preferences.h"

namespace zorvex {

void LocationRequest::onEnable() {
    resumed_ = Permissions::current().resumedEvent.subscribe([this] {
        if (requested) checkPerm();
    });
}

void LocationRequest::onDisable() { resumed_.reset(); }

void LocationRequest::checkPerm() {
    Log::warning("permission checking");
    Permissions& permissions = Permissions::current();
    const std::string_view fine = permission::ACCESS_FINE_LOCATION;
    if (permissions.granted(fine)) {
        requested = false;
        send("locationPrompt2");
        return;
    }
    Log::log("not permitted");
    if (requested) {
        requested = false;
        send("enableLocation");
        return;
    }
    Preferences& prefs = Preferences::current();
    if (prefs.hasKey(fine) && !permissions.shouldShowRationale(fine)) {
        send("noLocation");
        return;
    }
    // Set before asking, so the next resume is read as the answer.
    requested = true;
    permissions.request(fine);
    // Saved under the permission's own name: without this mark, never asked and refused for good
    // look alike, as neither wants a rationale.
    prefs.setInt(fine, 1);
    prefs.save();
}

}  // namespace zorvex
