#pragma once
// The advertising deployment values kept in the settings asset (assets/AppSettings.json): the
// mediation SDK's app key, the advertising SDK's three ad units, the offer wall's account
// values, and the key the sandbox ad networks sign reward callbacks with against a development
// server (the shipped settings have none; local mode uses the local server's own key).
#include <string>

#include "platform/ads.h"

namespace zorvex {

struct AdSettings {
    std::string adMediationAppKey;     // "adMediationAppKey"
    std::string bannerAdUnitId;        // "bannerAdUnitId"
    std::string interstitialAdUnitId;  // "interstitialAdUnitId"
    std::string videoAdUnitId;         // "videoAdUnitId"
    std::string offerWallPublisherId;  // "offerWallPublisherId"
    std::string offerWallAdWallId;     // "offerWallAdWallId"
    std::string offerWallProfileId;    // "offerWallProfileId"
    std::string offerWallSubId;        // "offerWallSubId"
    std::string sandboxAdKey;          // "sandboxAdKey"; a secret: never logged

    // Reads the asset in AppSettings::AssetsFolder(); a missing file or member leaves it empty.
    static AdSettings Load();
};

// Signs reward callbacks in the game server's format under `key`, for the sandbox ad networks.
// Throws std::invalid_argument for an empty key.
AdRewardSigner SandboxAdRewardSigner(std::string key);

}  // namespace zorvex
