#pragma once
// The advertising plug-ins' test modes, for desktop and headless play and tests.
//
// SandboxAdMediation fills every request unless told otherwise (scriptInterstitialLoad,
// setRewardedFill, scriptShow). A full-screen ad is either instant (headless: it opens and
// closes within a frame or two, a video counting as watched) or a full-screen overlay in the
// scene graph: "AdOverlay/Panel" with the title "Advertisement", a countdown
// ("AdOverlay/Panel/Countdown") and a close button ("AdOverlay/Panel/Close"); a rewarded video
// closed before its countdown ends earns nothing. Each reward comes with the ad network's
// signed reward callback (the launcher hands it the game server's format and key), signed for
// the dynamic user id it was given, under a fresh transaction id from libsodium's CSPRNG.
//
// SandboxAdvertising (banner and the second set of formats) and SandboxOfferWall answer the
// same way: fills unless told otherwise, a reward signed like the mediation's, offers and
// surveys from a small fixed list.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ads.h"
#include "platform/engine.h"
#include "platform/scene/node.h"
#include "platform/sim/next_frame_queue.h"

namespace zorvex::sim {

// How the sandbox shows a full-screen ad.
struct AdPresentation {
    bool overlay = false;        // false: instant
    double seconds = 5;          // the overlay's countdown
};

// A full-screen "advertisement" in the scene graph with a countdown and a close button.
class AdOverlay {
public:
    // `done(watched)` runs once: watched when the countdown ran out before the close.
    AdOverlay(Engine& engine, std::string title, double seconds, std::function<void(bool watched)> done);
    ~AdOverlay();
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;
    static constexpr const char* kRoot = "AdOverlay";

private:
    void tick(double dt);
    void close();
    Engine& engine_;
    double left_;
    std::function<void(bool)> done_;
    scene::Node::Handle root_;
    PassToken pass_;
    EventToken closeToken_;
    bool finished_ = false;
};

class SandboxAdMediation final : public AdMediation {
public:
    enum class Load { Fill, NoFill, Fail };
    enum class Show { Normal, CloseEarly, Fail };

    SandboxAdMediation(Engine& engine, AdRewardSigner sign, AdPresentation presentation = {},
                       std::string interstitialUnit = "sandbox-interstitial", std::string rewardedUnit = "sandbox-rewarded");
    ~SandboxAdMediation() override;

    // The next interstitial loads take these outcomes (then they fill again).
    void scriptInterstitialLoad(Load outcome) { loads_.push_back(outcome); }
    // Whether rewarded videos fill (announced by the availability event).
    void setRewardedFill(bool fill);
    // The next full-screen shows take these outcomes.
    void scriptShow(Show outcome) { shows_.push_back(outcome); }

    void validateIntegration() override;
    void init(const std::string& appKey) override;
    void setDynamicUserId(const std::string& userId) override { userId_ = userId; }
    void setRewardedVideoServerParameters(std::map<std::string, std::string> parameters) override {
        serverParameters_ = std::move(parameters);
    }
    void loadInterstitial() override;
    bool isInterstitialReady() const override { return interstitialReady_; }
    void showInterstitial() override;
    bool isRewardedVideoAvailable() const override { return initialized_ && rewardedFill_ && !showing_; }
    void showRewardedVideo() override;
    void onApplicationPause(bool paused) override { paused_ = paused; }

    // What tests read.
    bool initialized() const { return initialized_; }
    bool showing() const { return showing_; }
    bool paused() const { return paused_; }
    const std::string& dynamicUserId() const { return userId_; }
    const std::map<std::string, std::string>& serverParameters() const { return serverParameters_; }
    std::vector<std::string> requests;  // "init", "loadInterstitial", "showInterstitial", "showRewardedVideo"
    std::vector<AdRewardCallback> rewards;  // every reward callback handed out

private:
    Show nextShow();
    AdRewardCallback reward(const std::string& unit);
    void present(const std::string& title, std::function<void(bool watched)> done);

    Engine& engine_;
    AdRewardSigner sign_;
    AdPresentation presentation_;
    std::string interstitialUnit_, rewardedUnit_;
    NextFrameQueue queue_;
    std::deque<Load> loads_;
    std::deque<Show> shows_;
    std::string userId_;
    std::map<std::string, std::string> serverParameters_;
    std::optional<AdOverlay> overlay_;
    bool initialized_ = false;
    bool interstitialReady_ = false;
    bool rewardedFill_ = true;
    bool showing_ = false;
    bool paused_ = false;
};

class SandboxAdvertising final : public AdvertisingSdk {
public:
    SandboxAdvertising(Engine& engine, AdRewardSigner sign, AdPresentation presentation = {});
    ~SandboxAdvertising() override;

    // The next loads of any format fail with this error ("No fill").
    void failNextLoad(std::string error) { failures_.push_back(std::move(error)); }
    void setUserId(const std::string& userId) override { userId_ = userId; }

    void initialize() override;
    void loadBanner(const std::string& adUnitId, const AdRequest& request) override;
    void showBanner() override { bannerVisible_ = bannerLoaded_; }
    void hideBanner() override { bannerVisible_ = false; }
    void destroyBanner() override { bannerLoaded_ = bannerVisible_ = false; }
    bool bannerVisible() const override { return bannerVisible_; }
    void loadInterstitial(const std::string& adUnitId, const AdRequest& request) override;
    bool interstitialCanShow() const override { return interstitialLoaded_ && !showing_; }
    void showInterstitial() override;
    void loadRewarded(const std::string& adUnitId, const AdRequest& request) override;
    bool rewardedCanShow() const override { return rewardedLoaded_ && !showing_; }
    void showRewarded() override;

    std::vector<std::string> requests;   // "initialize", "loadBanner", ..., with the ad unit after a space
    std::vector<AdRequest> adRequests;   // what each load carried

private:
    bool takeFailure(std::string& error);
    void present(std::function<void(bool watched)> done);

    Engine& engine_;
    AdRewardSigner sign_;
    AdPresentation presentation_;
    NextFrameQueue queue_;
    std::deque<std::string> failures_;
    std::optional<AdOverlay> overlay_;
    std::string userId_, rewardedUnit_;
    bool bannerLoaded_ = false, bannerVisible_ = false;
    bool interstitialLoaded_ = false, rewardedLoaded_ = false, showing_ = false;
};

class SandboxOfferWall final : public OfferWall {
public:
    explicit SandboxOfferWall(Engine& engine);

    void showOfferWall(const std::string& receiver, const std::string& publisherId, const std::string& adWallId,
                       const std::string& subId, const std::map<std::string, std::string>& options) override;
    void getOffers(const std::string& receiver, int offset) override;
    void getSurveys(const std::string& receiver, const std::string& publisherId, const std::string& profileId,
                    const std::string& subId, const std::string& count) override;
    void getTransactions(const std::string& receiver) override;
    void getCompletedOffers(const std::string& receiver) override;

    bool wallOpen() const { return wallOpen_; }
    // Closes the open wall as its close button would ("OnOfferWallClosed").
    void closeWall();
    std::vector<std::string> requests;  // the call, then its arguments, separated by spaces

private:
    void answer(const std::string& receiver, std::string method, std::string payload);
    NextFrameQueue queue_;
    std::string wallReceiver_;
    bool wallOpen_ = false;
};

}  // namespace zorvex::sim
