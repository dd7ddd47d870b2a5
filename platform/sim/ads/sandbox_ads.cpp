/*
 * Plays the part of three advertising SDKs without a network: calls are written to `requests`, and
 * their answers are raised later as events from a next-frame queue, so a caller does not get its
 * answer inside the call. Scripted outcomes are taken when the call is made, while most state
 * changes happen as the answer is delivered. Full-screen ads go through present(), which either
 * finishes by itself or puts up an AdOverlay whose close button reports whether the countdown ran
 * out. That flag decides whether a rewarded video pays, and `showing_` keeps a second ad from
 * starting meanwhile.
 */
#include "platform/sim/ads/sandbox_ads.h"

#include <sodium.h>

#include <chrono>
#include <cmath>
#include <stdexcept>

#include "platform/log.h"
#include "platform/scene/components.h"
#include "platform/scene/scene_manager.h"
#include "platform/sim/random_hex.h"

namespace zorvex::sim {
namespace {

std::string newTransactionId() { return RandomHex(16); }

// Time comes from the engine's clock, so rewards follow whatever clock the engine was given.
// Fractions of a millisecond are cut off, not rounded.
std::int64_t utcMs(const Engine& engine) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(engine.clock().utcNow().time_since_epoch()).count();
}

// The signer receives the callback with every other field filled and the signature still empty.
// Changing a field after this point would leave the signature covering old data.
AdRewardCallback signedReward(const Engine& engine, const AdRewardSigner& sign, const std::string& userId,
                              const std::string& unit) {
    AdRewardCallback r{userId, unit, newTransactionId(), utcMs(engine), {}};
    r.signature = sign(r);
    return r;
}

// Anchors at opposite corners with a zero size delta make the node fill its parent at any
// resolution.
scene::Node* stretched(scene::Node* n) {
    n->transform().anchorMin = {0, 0};
    n->transform().anchorMax = {1, 1};
    n->transform().sizeDelta = {0, 0};
    return n;
}

scene::Text& label(scene::Node* parent, const std::string& name, const std::string& text, float size, float y) {
    scene::Node* n = parent->addChild(name);
    n->transform().anchorMin = n->transform().anchorMax = {0.5f, 0.5f};
    n->transform().anchoredPosition = {0, y};
    n->transform().sizeDelta = {900, size * 1.6f};
    auto& t = n->addComponent<scene::Text>();
    t.setFontSize(size);
    t.setAlignment(scene::Alignment::MiddleCenter);
    t.setBold(true);
    t.color = scene::Color::white();
    t.setText(text);
    return t;
}

// Rounding up keeps the display in step with the reward rule: 4.2 shows 5, 0.3 shows 1, and 0
// appears only once the time is really up. Negative time is held at 0.
std::string countdownText(double left) { return std::to_string(static_cast<int>(std::ceil(std::max(0.0, left)))); }

}  // namespace

// ---- AdOverlay ------------------------------------------------------------------------------

AdOverlay::AdOverlay(Engine& engine, std::string title, double seconds, std::function<void(bool)> done)
    : engine_(engine), left_(seconds), done_(std::move(done)) {
    scene::SceneManager* scenes = scene::SceneManager::current();
    // Checked before anything is created, so a throw leaves no half-built nodes behind. Both
    // present() methods test for a scene manager first and fall back to the instant ad.
    if (!scenes) throw std::logic_error("an ad overlay needs a scene manager");
    scene::Node& root = scenes->activeScene().createRoot(kRoot);
    // The ad must survive a scene change made while it is showing; otherwise its close button
    // would vanish and `done` would never run.
    scenes->dontDestroyOnLoad(root);
    root.addComponent<scene::Canvas>().sortingOrder = 30000;  // above every dialog
    scene::Node* panel = stretched(root.addChild("Panel"));
    panel->addComponent<scene::Image>().color = scene::Color::rgba8(10, 14, 30, 245);  // catches every tap
    label(panel, "Title", title, 96, 200);
    label(panel, "Countdown", countdownText(left_), 160, -60);
    scene::Node* button = panel->addChild("Close");
    button->transform().anchorMin = button->transform().anchorMax = {1, 1};
    button->transform().anchoredPosition = {-110, -110};
    button->transform().sizeDelta = {140, 140};
    button->addComponent<scene::Image>().sprite = "icon_close";
    closeToken_ = button->addComponent<scene::Button>().onClick.subscribe([this] { close(); });
    label(panel, "Note", "Sandbox advertisement: close it to go back to the game", 40, -420);
    // A handle is kept instead of a pointer because the node can be destroyed elsewhere; tick()
    // and the destructor check it before use.
    root_ = root.handle();
    pass_ = engine_.addPass(Phase::Update, [this](double dt) { tick(dt); });
}

AdOverlay::~AdOverlay() {
    // The pass captures `this`, so it is dropped before the nodes are taken down.
    pass_.reset();
    if (scene::Node* root = root_.get()) root->destroy();
}

// The time left may run below zero; nothing closes by itself, and the overlay stays until the
// player taps the close button.
void AdOverlay::tick(double dt) {
    if (finished_) return;
    left_ -= dt;
    if (scene::Node* root = root_.get()) {
        if (auto* t = root->find("Panel/Countdown").getComponent<scene::Text>()) t->setText(countdownText(left_));
    }
}

// Only the first tap counts. With a 5 second countdown, closing after 4.9 seconds leaves 0.1 and
// reports false, while closing after 5 or more reports true.
void AdOverlay::close() {
    if (finished_) return;
    finished_ = true;
    // The callback is moved out of the overlay because it destroys the overlay while it runs, and
    // it is deferred so that this does not happen inside the button's own click handler.
    auto done = std::move(done_);
    const bool watched = left_ <= 0;
    // The owner may destroy this overlay from `done`: nothing of it is touched after.
    engine_.defer([done = std::move(done), watched] { done(watched); });
}

// ---- SandboxAdMediation ---------------------------------------------------------------------

SandboxAdMediation::SandboxAdMediation(Engine& engine, AdRewardSigner sign, AdPresentation presentation,
                                       std::string interstitialUnit, std::string rewardedUnit)
    : engine_(engine),
      sign_(std::move(sign)),
      presentation_(presentation),
      interstitialUnit_(std::move(interstitialUnit)),
      rewardedUnit_(std::move(rewardedUnit)),
      queue_(engine) {
    // Refused at construction, since an empty signer would otherwise throw only when the first
    // reward is made.
    if (!sign_) throw std::invalid_argument("the sandbox ad network needs its reward signer");
}

SandboxAdMediation::~SandboxAdMediation() = default;

void SandboxAdMediation::validateIntegration() { Log::log("ads: sandbox mediation integration is valid"); }

void SandboxAdMediation::init(const std::string& appKey) {
    requests.push_back("init");
    (void)appKey;  // test mode: every app key is accepted
    queue_.later([this] {
        // Set before the events, so that a handler asking for a rewarded video already finds it
        // available.
        initialized_ = true;
        initializationCompletedEvent.raise();
        rewardedVideoAvailabilityChangedEvent.raise(isRewardedVideoAvailable());
    });
}

// Before initialization the setting is only stored, and init() announces it. The event's value is
// worked out on delivery, so switching off and on again before then announces the final state both
// times.
void SandboxAdMediation::setRewardedFill(bool fill) {
    rewardedFill_ = fill;
    if (initialized_) queue_.later([this] { rewardedVideoAvailabilityChangedEvent.raise(isRewardedVideoAvailable()); });
}

// A scripted outcome is used up by the call even if the load then fails for want of init().
// Initialization itself is checked on delivery, not at the call.
void SandboxAdMediation::loadInterstitial() {
    requests.push_back("loadInterstitial");
    Load outcome = Load::Fill;
    if (!loads_.empty()) {
        outcome = loads_.front();
        loads_.pop_front();
    }
    queue_.later([this, outcome] {
        if (!initialized_) return interstitialLoadFailedEvent.raise("Interstitial - init() had failed or not called");
        if (outcome == Load::NoFill) return interstitialLoadFailedEvent.raise("No Fill");
        if (outcome == Load::Fail) return interstitialLoadFailedEvent.raise("Load failed: network error");
        interstitialReady_ = true;
        interstitialReadyEvent.raise();
    });
}

// Both ad formats draw from this one list, and a show that is refused for another reason still
// uses up its entry. With Fail and CloseEarly scripted, the first show fails, the second closes
// early and the third is normal.
SandboxAdMediation::Show SandboxAdMediation::nextShow() {
    if (shows_.empty()) return Show::Normal;
    const Show s = shows_.front();
    shows_.pop_front();
    return s;
}

AdRewardCallback SandboxAdMediation::reward(const std::string& unit) {
    AdRewardCallback r = signedReward(engine_, sign_, userId_, unit);
    rewards.push_back(r);
    return r;
}

// `done` must not run before present() returns, so the instant ad also goes through the queue; it
// counts as watched.
void SandboxAdMediation::present(const std::string& title, std::function<void(bool)> done) {
    if (presentation_.overlay && scene::SceneManager::current()) {
        overlay_.emplace(engine_, title, presentation_.seconds, [this, done = std::move(done)](bool watched) {
            // The overlay goes first, so that the slot is already empty when `done` raises events
            // to the game.
            overlay_.reset();
            done(watched);
        });
        return;
    }
    queue_.later([done = std::move(done)] { done(true); });
}

void SandboxAdMediation::showInterstitial() {
    requests.push_back("showInterstitial");
    const Show outcome = nextShow();
    // A refused show leaves the ready flag alone, so a loaded interstitial can still be shown
    // later.
    if (!interstitialReady_ || showing_ || outcome == Show::Fail) {
        queue_.later([this] { interstitialShowFailedEvent.raise("Interstitial not ready"); });
        return;
    }
    // Both flags change at the call, not on delivery, so a second show in the same frame is
    // refused.
    interstitialReady_ = false;
    showing_ = true;
    queue_.later([this, outcome] {
        // An interstitial hands out its reward callback on opening, so closing it early does not
        // affect it.
        interstitialOpenedEvent.raise(reward(interstitialUnit_));
        interstitialShowSucceededEvent.raise();
        auto closed = [this] {
            showing_ = false;
            interstitialClosedEvent.raise();
        };
        if (outcome == Show::CloseEarly) return queue_.later(closed);
        present("Advertisement", [closed](bool) { closed(); });
    });
}

void SandboxAdMediation::showRewardedVideo() {
    requests.push_back("showRewardedVideo");
    const Show outcome = nextShow();
    if (!isRewardedVideoAvailable() || outcome == Show::Fail) {
        queue_.later([this] { rewardedVideoShowFailedEvent.raise("Rewarded video not available"); });
        return;
    }
    showing_ = true;
    queue_.later([this, outcome] {
        rewardedVideoOpenedEvent.raise();
        // The order matters to listeners: the reward comes before the close, and `showing_` is
        // cleared before availability is computed, since it would otherwise be announced as false.
        auto finished = [this](bool watched) {
            if (watched) rewardedEvent.raise(reward(rewardedUnit_));
            showing_ = false;
            serverParameters_.clear();  // they go with one video
            rewardedVideoClosedEvent.raise();
            rewardedVideoAvailabilityChangedEvent.raise(isRewardedVideoAvailable());
        };
        // An early close skips the overlay and the reward but still raises the closing events.
        if (outcome == Show::CloseEarly) return queue_.later([finished] { finished(false); });
        present("Rewarded Video", finished);
    });
}

// ---- SandboxAdvertising ---------------------------------------------------------------------

SandboxAdvertising::SandboxAdvertising(Engine& engine, AdRewardSigner sign, AdPresentation presentation)
    : engine_(engine), sign_(std::move(sign)), presentation_(presentation), queue_(engine) {
    if (!sign_) throw std::invalid_argument("the sandbox advertising SDK needs its reward signer");
}

SandboxAdvertising::~SandboxAdvertising() = default;

// Only the event depends on this call; loads are answered whether or not it was made.
void SandboxAdvertising::initialize() {
    requests.push_back("initialize");
    queue_.later([this] { initializationCompleteEvent.raise(); });
}

// All three formats share one list of failures, oldest first. After a single failNextLoad("No
// fill"), a banner load followed by an interstitial load fails the banner and fills the
// interstitial. `error` is untouched when the result is false.
bool SandboxAdvertising::takeFailure(std::string& error) {
    if (failures_.empty()) return false;
    error = std::move(failures_.front());
    failures_.pop_front();
    return true;
}

// Loading does not show the banner. showBanner() copies the loaded flag at that moment, so calling
// it before this answer arrives leaves the banner hidden.
void SandboxAdvertising::loadBanner(const std::string& adUnitId, const AdRequest& request) {
    requests.push_back("loadBanner " + adUnitId);
    adRequests.push_back(request);
    std::string error;
    if (takeFailure(error)) return queue_.later([this, error] { bannerFailedEvent.raise(error); });
    queue_.later([this] {
        bannerLoaded_ = true;
        bannerLoadedEvent.raise();
    });
}

void SandboxAdvertising::loadInterstitial(const std::string& adUnitId, const AdRequest& request) {
    requests.push_back("loadInterstitial " + adUnitId);
    adRequests.push_back(request);
    std::string error;
    if (takeFailure(error)) return queue_.later([this, error] { interstitialFailedToLoadEvent.raise(error); });
    queue_.later([this] {
        // Set before the event, so a handler can show the ad straight away. A failed load does not
        // clear an ad loaded earlier.
        interstitialLoaded_ = true;
        interstitialLoadedEvent.raise();
    });
}

void SandboxAdvertising::loadRewarded(const std::string& adUnitId, const AdRequest& request) {
    requests.push_back("loadRewarded " + adUnitId);
    adRequests.push_back(request);
    // showRewarded() takes no unit, so its reward is signed for the one requested last.
    rewardedUnit_ = adUnitId;
    std::string error;
    if (takeFailure(error)) return queue_.later([this, error] { rewardedFailedToLoadEvent.raise(error); });
    queue_.later([this] {
        rewardedLoaded_ = true;
        rewardedLoadedEvent.raise();
    });
}

// Unlike the mediation's version, this one owns `showing_` itself, setting it at once and clearing
// it before `done`.
void SandboxAdvertising::present(std::function<void(bool)> done) {
    showing_ = true;
    auto finish = [this, done = std::move(done)](bool watched) {
        showing_ = false;
        done(watched);
    };
    if (presentation_.overlay && scene::SceneManager::current()) {
        overlay_.emplace(engine_, "Advertisement", presentation_.seconds, [this, finish](bool watched) {
            // A handler called from `finish` may show another loaded ad at once, which fills
            // `overlay_` again; resetting afterwards would destroy that new ad.
            overlay_.reset();
            finish(watched);
        });
        return;
    }
    queue_.later([finish] { finish(true); });
}

void SandboxAdvertising::showInterstitial() {
    requests.push_back("showInterstitial");
    if (!interstitialCanShow()) return queue_.later([this] { interstitialFailedToShowEvent.raise("Not loaded"); });
    // One load pays for one show, so the game must load again before the next.
    interstitialLoaded_ = false;
    present([this](bool) { interstitialClosedEvent.raise(); });
}

void SandboxAdvertising::showRewarded() {
    requests.push_back("showRewarded");
    if (!rewardedCanShow()) return queue_.later([this] { rewardedFailedToShowEvent.raise("Not loaded"); });
    rewardedLoaded_ = false;
    present([this](bool watched) {
        // Signed when the ad ends, with the user id set at that time, and raised before the close
        // event.
        if (watched) rewardEarnedEvent.raise(signedReward(engine_, sign_, userId_, rewardedUnit_));
        rewardedClosedEvent.raise();
    });
}

// ---- SandboxOfferWall -----------------------------------------------------------------------

SandboxOfferWall::SandboxOfferWall(Engine& engine) : queue_(engine) {}

// The message owns copies of its strings, so the caller's may be gone by the time it is delivered.
void SandboxOfferWall::answer(const std::string& receiver, std::string method, std::string payload) {
    queue_.later([this, m = OfferWallMessage{receiver, std::move(method), std::move(payload)}] { messageEvent.raise(m); });
}

void SandboxOfferWall::showOfferWall(const std::string& receiver, const std::string& publisherId, const std::string& adWallId,
                                     const std::string& subId, const std::map<std::string, std::string>& options) {
    std::string line = "showOfferWall " + publisherId + " " + adWallId + " " + subId;
    // The map is sorted, so options {b: 2, a: 1} are recorded as "a=1 b=2" whatever order they
    // were added in.
    for (const auto& [k, v] : options) line += " " + k + "=" + v;
    requests.push_back(line);
    if (publisherId.empty() || adWallId.empty()) return answer(receiver, "OnError", R"({"error":"missing publisher or ad wall id"})");
    // Opening sends no message. Opening again while a wall is up just replaces the receiver, and
    // only the latest one hears of the close.
    wallOpen_ = true;
    wallReceiver_ = receiver;
}

void SandboxOfferWall::closeWall() {
    // A repeated close sends nothing, so each opened wall is reported closed at most once.
    if (!wallOpen_) return;
    wallOpen_ = false;
    answer(wallReceiver_, "OnOfferWallClosed", "{}");
}

// The test offers form a single page: an offset of 0 or below returns both, and 1 or more returns
// an empty list.
void SandboxOfferWall::getOffers(const std::string& receiver, int offset) {
    requests.push_back("getOffers " + std::to_string(offset));
    // Two test offers; an offset past them lists none.
    answer(receiver, "OnOffers",
           offset <= 0 ? R"({"offers":[{"id":"sandbox-offer-1","title":"Install a test app","points":50},)"
                         R"({"id":"sandbox-offer-2","title":"Reach level 5","points":120}]})"
                       : R"({"offers":[]})");
}

// The arguments are only recorded; the same single survey comes back whatever `count` asks for.
void SandboxOfferWall::getSurveys(const std::string& receiver, const std::string& publisherId, const std::string& profileId,
                                  const std::string& subId, const std::string& count) {
    requests.push_back("getSurveys " + publisherId + " " + profileId + " " + subId + " " + count);
    answer(receiver, "OnSurveys", R"({"surveys":[{"id":"sandbox-survey-1","minutes":5,"points":80}]})");
}

void SandboxOfferWall::getTransactions(const std::string& receiver) {
    requests.push_back("getTransactions");
    answer(receiver, "OnTransactions", R"({"transactions":[]})");
}

void SandboxOfferWall::getCompletedOffers(const std::string& receiver) {
    requests.push_back("getCompletedOffers");
    answer(receiver, "OnCompletedOffers", R"({"offers":[]})");
}

}  // namespace zorvex::sim
