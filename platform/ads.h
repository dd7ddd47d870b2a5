#pragma once
// The advertising plug-ins, as the game sees them: the ad-mediation SDK (interstitials and
// rewarded videos, the formats the game shows), the advertising SDK (banner and a second set of
// full-screen formats) and the offer-wall SDK. Every request is answered by events on the main
// thread, never inside the call itself (at the earliest in the next frame), so a caller may
// subscribe after asking.
//
// Rewards come with the ad network's signed reward callback (AdRewardCallback): the proof the
// game server checks before it credits anything. The SDKs get the game's user id, never the
// user key.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/event.h"

namespace zorvex {

// The ad network's signed word that this player earned a reward from this ad unit.
struct AdRewardCallback {
    std::string userId;
    std::string adUnit;
    std::string transactionId;  // the network's id of this reward
    std::int64_t timeMs = 0;    // UTC milliseconds
    std::string signature;      // the network's signature over the four fields above
};

// Signs a reward callback (every field but the signature filled) as the ad network's server
// does; returns the signature. The sandbox networks get theirs from the launcher.
using AdRewardSigner = std::function<std::string(const AdRewardCallback& reward)>;

// The ad-mediation SDK.
class AdMediation {
public:
    virtual ~AdMediation() = default;

    virtual void validateIntegration() = 0;
    // Answer: initializationCompleted.
    virtual void init(const std::string& appKey) = 0;
    // The user id rewards are signed for (the game's user id).
    virtual void setDynamicUserId(const std::string& userId) = 0;
    // Extra parameters passed through with the next rewarded video's reward.
    virtual void setRewardedVideoServerParameters(std::map<std::string, std::string> parameters) = 0;

    // Answer: interstitialReady or interstitialLoadFailed.
    virtual void loadInterstitial() = 0;
    virtual bool isInterstitialReady() const = 0;
    // Answer: interstitialOpened (with the network's reward callback for having watched it),
    // interstitialShowSucceeded, then interstitialClosed; or interstitialShowFailed.
    virtual void showInterstitial() = 0;

    virtual bool isRewardedVideoAvailable() const = 0;
    // Answer: rewardedVideoOpened, rewarded (when watched to its end), rewardedVideoClosed; or
    // rewardedVideoShowFailed.
    virtual void showRewardedVideo() = 0;

    virtual void onApplicationPause(bool paused) = 0;

    Event<> initializationCompletedEvent;
    Event<> interstitialReadyEvent;
    Event<const std::string&> interstitialLoadFailedEvent;
    Event<const AdRewardCallback&> interstitialOpenedEvent;
    Event<> interstitialClickedEvent;
    Event<> interstitialShowSucceededEvent;
    Event<const std::string&> interstitialShowFailedEvent;
    Event<> interstitialClosedEvent;
    Event<bool> rewardedVideoAvailabilityChangedEvent;
    Event<> rewardedVideoOpenedEvent;
    Event<> rewardedVideoClickedEvent;
    Event<const std::string&> rewardedVideoShowFailedEvent;
    Event<const AdRewardCallback&> rewardedEvent;
    Event<> rewardedVideoClosedEvent;
};

// What an ad request of the advertising SDK carries.
struct AdRequest {
    std::vector<std::string> keywords;
    std::map<std::string, std::string> extras;
};

// The advertising SDK: a banner, and its own interstitial and rewarded formats.
class AdvertisingSdk {
public:
    virtual ~AdvertisingSdk() = default;

    // Answer: initializationComplete.
    virtual void initialize() = 0;
    // The user id rewards are signed for (the game's user id, never the user key).
    virtual void setUserId(const std::string& userId) = 0;

    // Answer: bannerLoaded or bannerFailed.
    virtual void loadBanner(const std::string& adUnitId, const AdRequest& request) = 0;
    virtual void showBanner() = 0;
    virtual void hideBanner() = 0;
    virtual void destroyBanner() = 0;
    virtual bool bannerVisible() const = 0;

    // Answer: interstitialLoaded or interstitialFailedToLoad.
    virtual void loadInterstitial(const std::string& adUnitId, const AdRequest& request) = 0;
    virtual bool interstitialCanShow() const = 0;
    // Answer: interstitialClosed, or interstitialFailedToShow.
    virtual void showInterstitial() = 0;

    // Answer: rewardedLoaded or rewardedFailedToLoad.
    virtual void loadRewarded(const std::string& adUnitId, const AdRequest& request) = 0;
    virtual bool rewardedCanShow() const = 0;
    // Answer: rewardEarned (watched to its end), rewardedClosed; or rewardedFailedToShow.
    virtual void showRewarded() = 0;

    Event<> initializationCompleteEvent;
    Event<> bannerLoadedEvent;
    Event<const std::string&> bannerFailedEvent;
    Event<> interstitialLoadedEvent;
    Event<const std::string&> interstitialFailedToLoadEvent;
    Event<> interstitialClosedEvent;
    Event<const std::string&> interstitialFailedToShowEvent;
    Event<> rewardedLoadedEvent;
    Event<const std::string&> rewardedFailedToLoadEvent;
    Event<const AdRewardCallback&> rewardEarnedEvent;
    Event<> rewardedClosedEvent;
    Event<const std::string&> rewardedFailedToShowEvent;
};

// A result of the offer-wall SDK, addressed to the scene object named `receiver`.
struct OfferWallMessage {
    std::string receiver;
    std::string method;   // "OnOfferWallClosed", "OnOffers", "OnSurveys", "OnTransactions", "OnCompletedOffers", "OnError"
    std::string payload;  // JSON text
};

// The offer-wall SDK.
class OfferWall {
public:
    virtual ~OfferWall() = default;

    virtual void showOfferWall(const std::string& receiver, const std::string& publisherId, const std::string& adWallId,
                               const std::string& subId, const std::map<std::string, std::string>& options) = 0;
    virtual void getOffers(const std::string& receiver, int offset) = 0;
    virtual void getSurveys(const std::string& receiver, const std::string& publisherId, const std::string& profileId,
                            const std::string& subId, const std::string& count) = 0;
    virtual void getTransactions(const std::string& receiver) = 0;
    virtual void getCompletedOffers(const std::string& receiver) = 0;

    Event<const OfferWallMessage&> messageEvent;
};

}  // namespace zorvex
