/*
 * Connects two ad SDK interfaces to callbacks the game passes in. AdManager's static calls go
 * through one registered instance: a show stores its callback, and the events wired in subscribe
 * answer it with true or false. AdController is built on demand from what Install left in a slot,
 * and has a single argument-free callback shared by interstitials and rewarded videos. A reward is
 * kept in reward_ or earned until TakeReward or awardUndo takes it out.
 */
#include "net/ads/ad_manager.h"

#include "app/settings/preference_keys.h"
#include "game/session/game.h"
#include "net/connection/connection.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/scene/scene_manager.h"

namespace zorvex {

// ---- AdManager ------------------------------------------------------------------------------

AdManager::AdManager(Engine& engine, std::shared_ptr<AdMediation> sdk, std::string appKey) : sdk_(std::move(sdk)) {
    (void)engine;
    // A second manager returns before subscribing, so it receives no events, and the same test in
    // the destructor keeps it from clearing the statics the first one uses.
    if (instance) {
        Log::warning("ads: a second AdManager stays inert");
        return;
    }
    instance = this;
    // Subscribing comes before init, so a completion event raised from within init still triggers
    // the first interstitial load.
    subscribe();
    if (!appKey.empty() && sdk_) {
        sdk_->validateIntegration();
        sdk_->init(appKey);
    } else {
        Log::warning("ads: no mediation app key; advertisements are off");
    }
}

AdManager::~AdManager() {
    if (instance != this) return;
    instance = nullptr;
    // The callbacks are static and would outlive the manager. They are dropped here without being
    // called, along with whatever they captured.
    rewardedCallback = nullptr;
    interstialCallback = nullptr;
}

void AdManager::subscribe() {
    if (!sdk_) return;
    AdMediation& sdk = *sdk_;
    events_ += sdk.initializationCompletedEvent.subscribe([&sdk] {
        Log::log("ads: mediation initialised");
        sdk.loadInterstitial();
    });
    events_ += sdk.interstitialReadyEvent.subscribe([] { Log::log("ads: interstitial ready"); });
    events_ += sdk.interstitialLoadFailedEvent.subscribe([&sdk](const std::string& error) {
        Log::log("ads: interstitial load failed: " + error);
        sdk.loadInterstitial();
    });
    // An interstitial that opens calls back twice: true here, then false at the close. The reward
    // is stored first so that the callback can already collect it with TakeReward.
    events_ += sdk.interstitialOpenedEvent.subscribe([this](const AdRewardCallback& reward) {
        reward_ = reward;
        if (interstialCallback) interstialCallback(true);  // it stays set until the close
    });
    events_ += sdk.interstitialClickedEvent.subscribe([] { Log::log("ads: interstitial clicked"); });
    events_ += sdk.interstitialShowSucceededEvent.subscribe([] { Log::log("ads: interstitial shown"); });
    // A failed show never opened: the caller hears false (it would otherwise wait for a close
    // that never comes).
    events_ += sdk.interstitialShowFailedEvent.subscribe([](const std::string& error) {
        Log::log("ads: interstitial show failed: " + error);
        if (auto callback = std::exchange(interstialCallback, nullptr)) callback(false);
    });
    events_ += sdk.interstitialClosedEvent.subscribe([&sdk] {
        sdk.loadInterstitial();
        // The exchange empties the static before the call, so a callback that shows another ad can
        // store its successor without having it wiped afterwards.
        if (auto callback = std::exchange(interstialCallback, nullptr)) callback(false);
    });
    events_ += sdk.rewardedVideoAvailabilityChangedEvent.subscribe(
        [](bool available) { Log::log(std::string("ads: rewarded video ") + (available ? "available" : "unavailable")); });
    events_ += sdk.rewardedVideoOpenedEvent.subscribe([] { Log::log("ads: rewarded video opened"); });
    events_ += sdk.rewardedVideoClickedEvent.subscribe([] { Log::log("ads: rewarded video clicked"); });
    events_ += sdk.rewardedVideoShowFailedEvent.subscribe([](const std::string& error) {
        Log::log("ads: rewarded video show failed: " + error);
        if (auto callback = std::exchange(rewardedCallback, nullptr)) callback(false);
    });
    // A video that earns its reward gives true here and false at the close; one closed without a
    // reward gives the caller just the false.
    events_ += sdk.rewardedEvent.subscribe([this](const AdRewardCallback& reward) {
        reward_ = reward;
        if (rewardedCallback) rewardedCallback(true);  // it stays set until the close
    });
    events_ += sdk.rewardedVideoClosedEvent.subscribe([] {
        if (auto callback = std::exchange(rewardedCallback, nullptr)) callback(false);
    });
}

// True implies that instance and sdk_ are both set, which is why ShowRewardedVideo uses them
// without testing again.
bool AdManager::IsRewardedVideoAvailable() { return instance && instance->sdk_ && instance->sdk_->isRewardedVideoAvailable(); }

bool AdManager::IsInterstitialReady() { return instance && instance->sdk_ && instance->sdk_->isInterstitialReady(); }

void AdManager::ShowRewardedVideo(Callback callback) {
    if (!IsRewardedVideoAvailable()) {
        if (callback) callback(false);
        return;
    }
    // Stored before the show call, so an event raised from within that call already finds it.
    rewardedCallback = std::move(callback);
    // The network signs rewards for the game's user id; the user key never leaves the game.
    instance->sdk_->setDynamicUserId(std::to_string(Game::userID));
    instance->sdk_->setRewardedVideoServerParameters({{"game", Game::data.gameID.value_or("")}});
    instance->sdk_->showRewardedVideo();
}

void AdManager::ShowInterstial(Callback callback) {
    const bool ready = IsInterstitialReady();
    Log::log(std::string("In Show Interstitial  ready=") + (ready ? "True" : "False"));
    if (!ready) {
        if (callback) callback(false);
        return;
    }
    interstialCallback = std::move(callback);
    instance->sdk_->setDynamicUserId(std::to_string(Game::userID));
    instance->sdk_->showInterstitial();
}

void AdManager::OnApplicationPause(bool paused) {
    if (instance && instance->sdk_) instance->sdk_->onApplicationPause(paused);
}

bool AdManager::InterstitialDueAfterSummary() {
    const int games = Preferences::current().getInt(prefs::GLOBAL_GAME_COUNT, 0);
    // Due on odd counts from 3 up: 1 fails the first test, 2 and 4 fail the second, 3 and 5 pass.
    // A missing count reads as 0 and is not due.
    return games > 1 && (games & 1) != 0;
}

// Hands a reward out once: the exchange leaves nothing behind, so a second call gets nullopt until
// another ad event stores one.
std::optional<AdRewardCallback> AdManager::TakeReward() {
    if (!instance) return std::nullopt;
    return std::exchange(instance->reward_, std::nullopt);
}

// ---- AdController ---------------------------------------------------------------------------

namespace {
// Holds what Install was given until instance() needs it. The engine is borrowed and must outlive
// the controller; the SDK is shared with it.
struct ControllerSlot {
    Engine* engine = nullptr;
    std::shared_ptr<AdvertisingSdk> sdk;
    std::unique_ptr<AdController> instance;
};
ControllerSlot& slot() {
    static ControllerSlot s;
    return s;
}
}  // namespace

void AdController::Install(Engine& engine, std::shared_ptr<AdvertisingSdk> sdk, AdSettings settings) {
    // Without this, instance() would go on returning a controller bound to the previous engine and
    // SDK.
    Uninstall();
    slot().engine = &engine;
    slot().sdk = std::move(sdk);
    banner_AdUnitID = std::move(settings.bannerAdUnitId);
    interstitial_AdUnitID = std::move(settings.interstitialAdUnitId);
    video_AdUnitID = std::move(settings.videoAdUnitId);
}

void AdController::Uninstall() {
    slot().instance.reset();
    slot().sdk.reset();
    slot().engine = nullptr;
    // The flag is static and survives the controller, so it is reset by hand; left true, it would
    // make Init return early for the next SDK.
    initialized = false;
}

// Builds the controller on the first call after Install, and gives null before Install or after
// Uninstall. The show and banner calls read the slot directly instead, so they do not create one.
AdController* AdController::instance() {
    ControllerSlot& s = slot();
    if (!s.instance && s.engine && s.sdk) s.instance.reset(new AdController(*s.engine, s.sdk));
    return s.instance.get();
}

AdController::AdController(Engine& engine, std::shared_ptr<AdvertisingSdk> sdk)
    : engine_(engine), sdk_(std::move(sdk)), routines_(engine) {
    AdvertisingSdk& ads = *sdk_;
    events_ += ads.initializationCompleteEvent.subscribe([] {
        initialized = true;
        Log::log("ads: advertising SDK initialised");
    });
    events_ += ads.bannerLoadedEvent.subscribe([this] {
        bannerLoaded = true;
        timeElapsed = 0;
        sdk_->showBanner();
        bannerShown = true;
    });
    events_ += ads.bannerFailedEvent.subscribe([this](const std::string& error) {
        bannerLoaded = bannerShown = false;
        sdk_->destroyBanner();
        Log::log("Ad Failed to Load " + error);
        routines_.start(retryBanner());
    });
    // Load failures, failed shows and closes all end in callBack, so a waiting caller goes on
    // however the ad turns out, but is not told which it was.
    events_ += ads.interstitialFailedToLoadEvent.subscribe([this](const std::string& error) {
        Log::log("interstitial ad failed to load an ad with error : " + error);
        callBack();
    });
    events_ += ads.interstitialClosedEvent.subscribe([this] { callBack(); });
    events_ += ads.interstitialFailedToShowEvent.subscribe([this](const std::string&) { callBack(); });
    events_ += ads.rewardedFailedToLoadEvent.subscribe([this](const std::string& error) {
        Log::log("rewarded ad failed to load an ad with error : " + error);
        callBack();
    });
    // The caller resumes when the reward is earned, not at the close. The close event then finds
    // callback_ empty and does nothing, unless a new one was stored meanwhile.
    events_ += ads.rewardEarnedEvent.subscribe([this](const AdRewardCallback& reward) {
        earned = reward;
        callBack();
    });
    events_ += ads.rewardedClosedEvent.subscribe([this] { callBack(); });
    events_ += ads.rewardedFailedToShowEvent.subscribe([this](const std::string&) { callBack(); });
    if (scene::SceneManager* scenes = scene::SceneManager::current()) {
        // The controller's scene object, kept across loads.
        scene::Node& node = scenes->dontDestroyOnLoadScene().createRoot("AdController");
        (void)node;
        events_ += scenes->sceneLoaded.subscribe([this](scene::Scene& scene, scene::LoadMode) { sceneLoaded(scene); });
    }
    pass_ = engine_.addPass(Phase::Update, [this](double dt) {
        // Time adds up only while a banner is shown: HideBanner freezes the total, and the next
        // bannerLoadedEvent sets it back to 0.
        if (bannerShown) timeElapsed += static_cast<float>(dt);
    });
}

AdController::~AdController() = default;

AdRequest AdController::request() const { return AdRequest{{"game"}, {{"color_bg", "0D6EE4"}}}; }

void AdController::sceneLoaded(scene::Scene& scene) {
    // Scenes loaded before the SDK reports completion are skipped, so an interstitial is requested
    // here only on a later load.
    if (!initialized) return;
    scene::SceneManager* scenes = scene.manager();
    // The active scene decides, not the one just loaded, whose name serves only when it has no
    // manager.
    const std::string active = scenes ? scenes->activeScene().name() : scene.name();
    if (active == "offline_game") {
        sdk_->loadInterstitial(interstitial_AdUnitID, request());
    } else {
        sdk_->hideBanner();
        sdk_->destroyBanner();
        bannerLoaded = bannerShown = false;
    }
}

void AdController::callBack() {
    if (auto callback = std::exchange(callback_, nullptr)) callback();
}

Routine AdController::retryBanner() {
    co_await seconds(5);
    // Banners are never requested in this release: the retry asks for nothing.
}

void AdController::Init() {
    AdController* self = instance();
    // instance() has already subscribed to the completion event by the time initialize runs; that
    // event, not this method, sets initialized.
    if (!self || initialized) return;
    self->sdk_->initialize();
}

void AdController::HideBanner() {
    AdController* self = slot().instance.get();
    if (!self || !initialized) return;
    self->sdk_->hideBanner();
    self->bannerShown = false;
}

bool AdController::BannerShown() { return slot().instance && slot().instance->bannerShown; }
float AdController::BannerTimeElapsed() { return slot().instance ? slot().instance->timeElapsed : 0.f; }

// The choice falls through until something can show. A count of 3 tries an interstitial; 4 tries a
// video, then an interstitial. If neither can show, the callback runs at once, as it does without
// a controller.
void AdController::EndGameAd(Callback callback) {
    AdController* self = slot().instance.get();
    if (!self) {
        if (callback) callback();
        return;
    }
    if (isOdd(Preferences::current().getInt(prefs::GLOBAL_GAME_COUNT, 0))) {
        ShowInterstial(std::move(callback));
    } else {
        ShowVideo(std::move(callback));
    }
}

void AdController::ShowInterstial(Callback callback) {
    AdController* self = slot().instance.get();
    if (!self || !self->sdk_->interstitialCanShow()) {
        if (callback) callback();
        return;
    }
    self->callback_ = std::move(callback);
    self->sdk_->showInterstitial();
}

void AdController::ShowVideo(Callback callback) {
    AdController* self = slot().instance.get();
    if (!self || !self->sdk_->rewardedCanShow()) return ShowInterstial(std::move(callback));
    self->callback_ = std::move(callback);
    self->sdk_->setUserId(std::to_string(Game::userID));
    self->sdk_->showRewarded();
}

Routine AdController::awardUndo() {
    // The flag is shared because the response may arrive after this routine is gone; the lambda's
    // copy then keeps it valid. While the routine waits, its own copy backs the raw pointer below.
    auto done = std::make_shared<bool>(false);
    // Taking earned out here means one reward is sent with one request. The response's content is
    // not examined: any answer ends the wait and releases the caller.
    Connection::RewardedAdComplete([done](ConnectionResponse) { *done = true; }, std::exchange(earned, std::nullopt));
    const bool* finished = done.get();
    co_await until([finished] { return *finished; });
    callBack();
}

}  // namespace zorvex
