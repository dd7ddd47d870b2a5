/*
 * Maps the advertising values to their member names in the settings asset, loads them through the
 * shared asset reader, and makes the signer that the sandbox networks call with each reward.
 */
#include "net/ads/ad_settings.h"

#include <stdexcept>

#include "app/settings/settings_asset.h"
#include "net/records/ad_reward.h"

namespace zorvex {

ZORVEX_FIELDS(AdSettings) {
    v("adMediationAppKey", r.adMediationAppKey);
    v("bannerAdUnitId", r.bannerAdUnitId);
    v("interstitialAdUnitId", r.interstitialAdUnitId);
    v("videoAdUnitId", r.videoAdUnitId);
    v("offerWallPublisherId", r.offerWallPublisherId);
    v("offerWallAdWallId", r.offerWallAdWallId);
    v("offerWallProfileId", r.offerWallProfileId);
    v("offerWallSubId", r.offerWallSubId);
    v("sandboxAdKey", r.sandboxAdKey);
}

AdSettings AdSettings::Load() { return ReadSettingsAsset<AdSettings>("ad settings"); }

AdRewardSigner SandboxAdRewardSigner(std::string key) {
    if (key.empty()) throw std::invalid_argument("the sandbox ad network needs its signing key");
    // The closure owns the key, so the signer goes on working after the settings it came from are
    // gone.
    return [key = std::move(key)](const AdRewardCallback& r) {
        return ads::signAdReward({r.userId, r.adUnit, r.transactionId, r.timeMs}, key);
    };
}

}  // namespace zorvex
