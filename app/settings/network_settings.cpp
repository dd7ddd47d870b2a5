/*
 * Maps four numeric limits from the settings asset onto a record; zero or negative values pass
 * through, with no default substituted here.
 */
#include "app/settings/network_settings.h"

#include "app/settings/settings_asset.h"

namespace zorvex {

ZORVEX_FIELDS(NetworkSettings) {
    v("httpMaxBodyBytes", r.httpMaxBodyBytes);
    v("httpConnectTimeoutSeconds", r.httpConnectTimeoutSeconds);
    v("httpLowSpeedSeconds", r.httpLowSpeedSeconds);
    v("portraitMaxPixels", r.portraitMaxPixels);
}

NetworkSettings NetworkSettings::Load() { return ReadSettingsAsset<NetworkSettings>("network settings"); }

}  // namespace zorvex
