#pragma once
// The two advertising wrappers, each one instance for the whole process.
//
// AdManager wraps the ad-mediation SDK: the interstitials and rewarded videos the game shows. A
// rewarded video's caller hears true when the reward is granted and false when the video
// closes; an interstitial's caller hears true when it opens and false when it closes. Callers
// decide on the first true. A caller never waits for an advertisement that cannot be shown:
// nothing ready, or the SDK failing to show it, calls back false.
//
// The SDK is given the game's user id as its dynamic user id (never the user key), and each
// reward arrives with the ad network's signed reward callback. The manager keeps the last one
// until a reward request to the server takes it (TakeReward, used by Connection::AddFreeUndo
// and Connection::RewardedAdComplete).
//
// AdController wraps the advertising SDK: the banner (never requested in this release, but
// hidden and destroyed by the rules) and its own full-screen formats behind EndGameAd.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "net/ads/ad_settings.h"
#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/event.h"
#include "platform/routine.h"

namespace zorvex {

namespace scene {
class Scene;
enum class LoadMode;
}  // namespace scene

class AdManager {
public:
    using Callback = std::function<void(bool)>;

    // The first manager alive becomes `instance` and starts the SDK (validate, then init with
    // `appKey` when there is one); a second one made while it lives stays inert.
    AdManager(Engine& engine, std::shared_ptr<AdMediation> sdk, std::string appKey);
    ~AdManager();
    AdManager(const AdManager&) = delete;
    AdManager& operator=(const AdManager&) = delete;

    static inline AdManager* instance = nullptr;
    static inline Callback rewardedCallback;
    static inline Callback interstialCallback;

    static bool IsRewardedVideoAvailable();
    static bool IsInterstitialReady();
    static void ShowRewardedVideo(Callback callback);
    static void ShowInterstial(Callback callback);
    static void OnApplicationPause(bool paused);
    // The summary's continue rule: an interstitial follows every other finished game (the
    // preference "global_game_count" greater than 1 and odd).
    static bool InterstitialDueAfterSummary();

    // The ad network's reward callback of the last reward not yet sent; taking it clears it.
    static std::optional<AdRewardCallback> TakeReward();

    bool isInstance() const { return instance == this; }

private:
    void subscribe();

    std::shared_ptr<AdMediation> sdk_;
    std::optional<AdRewardCallback> reward_;
    EventTokens events_;
};

class AdController {
public:
    using Callback = std::function<void()>;

    // Hands the controller its SDK and deployment values (the launcher, before Init).
    static void Install(Engine& engine, std::shared_ptr<AdvertisingSdk> sdk, AdSettings settings);
    // Drops the instance and the SDK (the launcher, at shutdown; tests).
    static void Uninstall();

    static inline bool initialized = false;
    static inline std::string banner_AdUnitID;
    static inline std::string interstitial_AdUnitID;
    static inline std::string video_AdUnitID;

    // The single instance, made on first use (nullptr before Install).
    static AdController* instance();

    static void Init();
    static void HideBanner();
    static void CheckBanners() {}
    static void ShowBanner() {}
    static bool BannerShown();
    static float BannerTimeElapsed();
    static void EndGameAd(Callback callback);
    static void ShowInterstial(Callback callback);
    static void ShowVideo(Callback callback);
    static bool isOdd(int num) { return (num & 1) != 0; }

    // Posts "rewarded_ad_complete" with the reward the SDK gave, waits for the answer whatever
    // it is, then calls the kept callback once.
    Routine awardUndo();

    bool bannerLoaded = false;
    bool bannerShown = false;
    float timeElapsed = 0;
    std::optional<AdRewardCallback> earned;  // the reward of the advertising SDK's last video

private:
    AdController(Engine& engine, std::shared_ptr<AdvertisingSdk> sdk);
    ~AdController();
    friend struct std::default_delete<AdController>;

    void sceneLoaded(scene::Scene& scene);
    void callBack();
    AdRequest request() const;
    Routine retryBanner();

    Engine& engine_;
    std::shared_ptr<AdvertisingSdk> sdk_;
    Callback callback_;
    EventTokens events_;
    PassToken pass_;
    RoutineOwner routines_;
};

}  // namespace zorvex
