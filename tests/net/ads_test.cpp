// The advertising wrappers over the sandbox ad networks: what each caller hears and when, the
// overlay's countdown and close button, the signed reward that a reward request carries, and
// the controller's full-screen rules.
#include <gtest/gtest.h>

#include "app/settings/preference_keys.h"
#include "game/session/game.h"
#include "net/ads/ad_manager.h"
#include "net/ads/facebook_manager.h"
#include "net/ads/location_request.h"
#include "net/ads/offer_wall.h"
#include "net/records/ad_reward.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/memory_preferences.h"
#include "platform/preferences.h"
#include "platform/sim/ads/sandbox_ads.h"
#include "platform/sim/headless_ui.h"
#include "platform/sim/permissions/sandbox_permissions.h"
#include "platform/sim/social/sandbox_social.h"

namespace zorvex::testing {
namespace {

// The sandbox signs with this key and the test verifies with it, so both sides must use the same
// one.
constexpr const char* kKey = "test-ad-key";

class AdsTest : public ::testing::Test {
protected:
    SimClock clock;
    Engine engine{clock};
    std::unique_ptr<sim::HeadlessUi> ui = std::make_unique<sim::HeadlessUi>(engine);
    std::shared_ptr<sim::SandboxAdMediation> mediation;
    std::unique_ptr<AdManager> manager;
    // What the callbacks delivered, in order. Tests compare the whole list, so an extra or
    // repeated call fails them as well.
    std::vector<bool> heard;

    void SetUp() override {
        Preferences::install(std::make_unique<MemoryPreferences>());
        Game::ResetState();
        // This is set after the reset, and comes back as the text "4321" in the network's user id
        // and in the signed rewards.
        Game::userID = 4321;
        Game::settings().userKey = "0123456789abcdef0123456789abcdef";
        Game::data.gameID = "77";
    }
    void TearDown() override {
        // The manager goes first, while the engine and the mediation it was given still exist.
        // Uninstall() also runs after tests that installed no controller.
        manager.reset();
        AdController::Uninstall();
        Game::ResetState();
    }
    // Tests of the mediation wrapper call this themselves; those of AdController, the offer wall,
    // the login and the location prompt do without it.
    void start(sim::AdPresentation presentation = {}) {
        mediation = std::make_shared<sim::SandboxAdMediation>(engine, SandboxAdRewardSigner(kKey), presentation, "unit-i",
                                                              "unit-v");
        manager = std::make_unique<AdManager>(engine, mediation, "app-key");
        // The sandbox answers over engine ticks. These frames let the SDK start and the first ads
        // load, so a test can show one straight away.
        frames(3);
    }
    // A frame is a sixtieth of a second, so frames(60) is one second of engine time.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.tick(1.0 / 60);
    }
    AdManager::Callback recorder() {
        return [this](bool v) { heard.push_back(v); };
    }
    scene::Automation& automation() { return ui->automation(); }
};

TEST_F(AdsTest, ARewardedVideoWatchedToItsEndCallsBackTrueThenFalseWithASignedReward) {
    start();
    ASSERT_TRUE(AdManager::IsRewardedVideoAvailable());
    AdManager::ShowRewardedVideo(recorder());
    // The callback runs during these ticks: true for the video watched, then false for its close.
    frames(4);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    // The network was given the user id and the game, never the key.
    EXPECT_EQ(mediation->dynamicUserId(), "4321");
    const auto reward = AdManager::TakeReward();
    ASSERT_TRUE(reward.has_value());
    EXPECT_EQ(reward->userId, "4321");
    EXPECT_EQ(reward->adUnit, "unit-v");
    // The signature covers the user id, ad unit, transaction and time together, so all four are
    // passed back exactly as they came with the reward.
    EXPECT_TRUE(ads::verifyAdReward({reward->userId, reward->adUnit, reward->transactionId, reward->timeMs},
                                    reward->signature, kKey));
    EXPECT_FALSE(AdManager::TakeReward().has_value()) << "a reward is sent once";
    // Every reward has a transaction of its own.
    AdManager::ShowRewardedVideo(recorder());
    frames(4);
    // The sandbox keeps its own list of rewards, so the first is still here although TakeReward()
    // has already handed it out.
    ASSERT_EQ(mediation->rewards.size(), 2u);
    EXPECT_NE(mediation->rewards[0].transactionId, mediation->rewards[1].transactionId);
}

TEST_F(AdsTest, NothingToShowCallsBackFalseOnceAndShowsNothing) {
    struct Case {
        const char* what;
        std::function<void(sim::SandboxAdMediation&)> script;
        // Chooses between the rewarded video and the interstitial, which must both report failure
        // in the same way.
        bool video;
    };
    const Case cases[] = {
        {"no video fills", [](sim::SandboxAdMediation& m) { m.setRewardedFill(false); }, true},
        {"the video fails to show", [](sim::SandboxAdMediation& m) { m.scriptShow(sim::SandboxAdMediation::Show::Fail); }, true},
        {"the video is closed early", [](sim::SandboxAdMediation& m) { m.scriptShow(sim::SandboxAdMediation::Show::CloseEarly); }, true},
        {"the interstitial fails to show", [](sim::SandboxAdMediation& m) { m.scriptShow(sim::SandboxAdMediation::Show::Fail); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        // The old manager must go before start() makes the next. The assignment there builds the
        // new object before it destroys the old one, and a manager made while another lives stays
        // inert.
        manager.reset();
        start();
        // The script is applied after the start, so the start itself goes normally, and the frames
        // after it let a change of fill reach the manager.
        c.script(*mediation);
        frames(2);
        if (c.video) {
            AdManager::ShowRewardedVideo(recorder());
        } else {
            AdManager::ShowInterstial(recorder());
        }
        frames(4);
        // The braces make a list with the one value false: no true came before it, and no second
        // false after it.
        EXPECT_EQ(heard, std::vector<bool>{false});
        EXPECT_FALSE(AdManager::TakeReward().has_value());
    }
}

TEST_F(AdsTest, InterstitialsOpenTrueCloseFalseAndReloadAfterNoFill) {
    start();
    EXPECT_TRUE(AdManager::IsInterstitialReady()) << "loaded once the SDK started";
    AdManager::ShowInterstial(recorder());
    frames(4);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_EQ(AdManager::TakeReward()->adUnit, "unit-i") << "an interstitial shown for a free undo is signed too";
    EXPECT_TRUE(AdManager::IsInterstitialReady()) << "the next one loads after the close";

    // A no-fill is answered by loading again at once.
    mediation->scriptInterstitialLoad(sim::SandboxAdMediation::Load::NoFill);
    // Scripted loads are used up in order: the load after the next close meets the no-fill, its
    // retry meets this failure, and the retry after that succeeds.
    mediation->scriptInterstitialLoad(sim::SandboxAdMediation::Load::Fail);
    AdManager::ShowInterstial(recorder());
    // More frames than for a plain show, because the close is followed by three loads in a row.
    frames(8);
    EXPECT_TRUE(AdManager::IsInterstitialReady());
    // The loads add up to 1 at the start, 1 after the first close, 1 after the second, and 2
    // retries, which makes 5.
    const auto& r = mediation->requests;
    // At start, after each of the two closes, and again after the no-fill and the failure.
    EXPECT_EQ(std::count(r.begin(), r.end(), "loadInterstitial"), 5);
}

TEST_F(AdsTest, TheOverlayCountsDownAndOnlyAWatchedVideoPays) {
    // This asks for the visible overlay with a video of 5 seconds; the default presentation in the
    // other tests needs no tap to finish.
    start({true, 5.0});
    AdManager::ShowRewardedVideo(recorder());
    frames(2);
    ASSERT_TRUE(automation().isActive("AdOverlay/Panel"));
    EXPECT_EQ(automation().text("AdOverlay/Panel/Countdown"), "5");
    automation().advance(2.0);
    // Two of the five seconds have passed, so 3 are left.
    EXPECT_EQ(automation().text("AdOverlay/Panel/Countdown"), "3");
    // Closed early: no reward.
    ASSERT_TRUE(automation().tap("AdOverlay/Panel/Close"));
    frames(3);
    EXPECT_EQ(heard, std::vector<bool>{false});
    // The close takes the whole overlay away, so the second showing starts with a new one and a
    // full countdown.
    EXPECT_EQ(automation().findOptional("AdOverlay"), nullptr);

    heard.clear();
    AdManager::ShowRewardedVideo(recorder());
    frames(2);
    // Just past the length of 5 seconds: the countdown stops at 0 and does not go below it.
    automation().advance(5.1);
    EXPECT_EQ(automation().text("AdOverlay/Panel/Countdown"), "0");
    EXPECT_TRUE(heard.empty()) << "nothing before the close";
    ASSERT_TRUE(automation().tap("AdOverlay/Panel/Close"));
    frames(3);
    // Both values arrive only with the close: true because the video had run out, then false.
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_TRUE(AdManager::TakeReward().has_value());
}

TEST_F(AdsTest, AnInterstitialFollowsEveryOtherFinishedGame) {
    // Of these counts only 3 and 5 are due. 1 is odd too, but a player's first game is not
    // followed by an ad.
    const std::pair<int, bool> cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {4, false}, {5, true}};
    for (const auto& [games, due] : cases) {
        // The count is read from the preferences at each call, and no manager is needed for the
        // answer.
        Preferences::current().setInt(prefs::GLOBAL_GAME_COUNT, games);
        EXPECT_EQ(AdManager::InterstitialDueAfterSummary(), due) << games;
    }
}

TEST_F(AdsTest, ASecondManagerStaysInert) {
    start();
    // It shares the first one's mediation, so a second start of the SDK would show up as another
    // "init" in the request list.
    AdManager second(engine, mediation, "app-key");
    EXPECT_FALSE(second.isInstance());
    EXPECT_TRUE(manager->isInstance());
    EXPECT_EQ(std::count(mediation->requests.begin(), mediation->requests.end(), "init"), 1);
}

TEST_F(AdsTest, EndGameAdPicksByTheGameCountAndFallsBack) {
    // AdController works on its own sandbox network, so this test neither calls start() nor
    // creates an AdManager.
    auto advertising = std::make_shared<sim::SandboxAdvertising>(engine, SandboxAdRewardSigner(kKey));
    AdSettings settings;
    settings.interstitialAdUnitId = "i-unit";
    settings.videoAdUnitId = "v-unit";
    AdController::Install(engine, advertising, settings);
    AdController::Init();
    frames(2);
    ASSERT_TRUE(AdController::initialized);
    int called = 0;
    auto count = [&] { ++called; };

    // Nothing loaded: at once, whatever the count.
    for (int games : {3, 4}) {
        Preferences::current().setInt(prefs::GLOBAL_GAME_COUNT, games);
        AdController::EndGameAd(count);
    }
    // No frame has run since the calls, so both callbacks came from inside EndGameAd() itself. A
    // caller must be ready for that.
    EXPECT_EQ(called, 2);
    EXPECT_TRUE(std::count(advertising->requests.begin(), advertising->requests.end(), "showInterstitial") == 0);

    // Even count with only an interstitial loaded: the interstitial instead of the video.
    advertising->loadInterstitial("i-unit", {});
    // The ad is loaded on the network directly, and the controller learns of it during these
    // frames.
    frames(2);
    // An even count asks for a video first. None is loaded, so the interstitial takes its place.
    Preferences::current().setInt(prefs::GLOBAL_GAME_COUNT, 4);
    AdController::EndGameAd(count);
    EXPECT_EQ(called, 2) << "waits for the close";
    frames(3);
    EXPECT_EQ(called, 3);
    // The show is still the last request after the close, so the controller has not asked for
    // another ad by itself.
    EXPECT_EQ(advertising->requests.back(), "showInterstitial");

    // Even count with a video: the video, and its close calls back once.
    advertising->loadRewarded("v-unit", {});
    // The stored count is still 4, so the same even case is tried again, now with a video at hand.
    frames(2);
    AdController::EndGameAd(count);
    frames(3);
    EXPECT_EQ(called, 4);
    EXPECT_EQ(advertising->requests.back(), "showRewarded");
    // The controller keeps the reward in its own field, apart from the one AdManager::TakeReward()
    // hands out.
    ASSERT_TRUE(AdController::instance()->earned.has_value());
    EXPECT_EQ(AdController::instance()->earned->userId, "4321") << "signed for the user id";
}

TEST_F(AdsTest, TheGameSceneLoadsAnInterstitialWithTheRequestExtrasOthersDropTheBanner) {
    auto advertising = std::make_shared<sim::SandboxAdvertising>(engine, SandboxAdRewardSigner(kKey));
    AdSettings settings;
    settings.interstitialAdUnitId = "i-unit";
    settings.bannerAdUnitId = "b-unit";
    AdController::Install(engine, advertising, settings);
    AdController::Init();
    frames(2);
    advertising->loadBanner("b-unit", {});
    frames(2);
    // Loading is enough: the test never asks for the banner to be shown.
    EXPECT_TRUE(AdController::BannerShown());
    frames(60);
    // Sixty frames make one second, and the tolerance of 0.05 allows for three frames more or
    // less.
    EXPECT_NEAR(AdController::BannerTimeElapsed(), 1.0, 0.05);

    ui->scenes().setActiveScene(ui->scenes().createScene("offline_game"));
    // The event is raised by hand and passes on the active scene, so the new scene has to be made
    // active first.
    ui->scenes().sceneLoaded.raise(ui->scenes().activeScene(), scene::LoadMode::Single);
    // The test stops here if nothing was loaded, because the next lines read the last ad request.
    ASSERT_EQ(advertising->requests.back(), "loadInterstitial i-unit");
    EXPECT_EQ(advertising->adRequests.back().keywords, std::vector<std::string>{"game"});
    EXPECT_EQ(advertising->adRequests.back().extras.at("color_bg"), "0D6EE4");

    ui->scenes().setActiveScene(ui->scenes().createScene("main_menu"));
    ui->scenes().sceneLoaded.raise(ui->scenes().activeScene(), scene::LoadMode::Single);
    EXPECT_FALSE(AdController::BannerShown());
    // Both sides are asked: the controller's own record and what the network really shows.
    EXPECT_FALSE(advertising->bannerVisible());
}

TEST_F(AdsTest, TheOfferWallOpensWithTheAgeRangeAndAnswersItsReceiver) {
    auto wall = std::make_shared<sim::SandboxOfferWall>(engine);
    AdSettings settings;
    settings.offerWallPublisherId = "pub";
    settings.offerWallAdWallId = "wall";
    settings.offerWallProfileId = "prof";
    settings.offerWallSubId = "sub";
    OfferWalls::Install(wall, settings);
    std::vector<OfferWallMessage> messages;
    // The token must stay in scope, as it holds the subscription for the rest of the test.
    auto token = wall->messageEvent.subscribe([&](const OfferWallMessage& m) { messages.push_back(m); });
    OfferWalls::Open("MainMenu");
    OfferWalls::ListOffers("MainMenu");
    OfferWalls::ListSurveys("MainMenu");
    frames(2);
    EXPECT_TRUE(wall->wallOpen());
    // Requests keep the order of the calls. Opening carries the wall id, while the survey request
    // carries the profile id in its place.
    EXPECT_EQ(wall->requests[0], "showOfferWall pub wall sub age_range_id=1");
    EXPECT_EQ(wall->requests[2], "getSurveys pub prof sub 4");
    // The two lists answer with one message each and opening the wall with none, so the offers
    // come first.
    ASSERT_EQ(messages.size(), 2u);
    // The name given to ListOffers() comes back as the receiver, which tells whose request is
    // being answered.
    EXPECT_EQ(messages[0].receiver, "MainMenu");
    EXPECT_EQ(messages[0].method, "OnOffers");
    wall->closeWall();
    frames(2);
    EXPECT_EQ(messages.back().method, "OnOfferWallClosed");
    // TearDown does not cover the offer wall, so it is uninstalled here.
    OfferWalls::Uninstall();
}

TEST_F(AdsTest, TheSocialLoginCallsOneOfItsTwoCallbacksOnce) {
    auto network = std::make_shared<sim::SandboxSocialNetwork>(engine);
    auto previous = SocialNetwork::install(network);
    int ok = 0, failed = 0;
    FacebookManager::instance().Login([&] { ++ok; }, [&] { ++failed; });
    // Neither callback has run yet, so a caller can finish its own work after Login() before it
    // hears the result.
    EXPECT_EQ(ok + failed, 0) << "never inside the call";
    frames(2);
    // The failure is scripted between the two logins: the first succeeds and the second fails,
    // which leaves each counter at 1.
    network->scriptFailure("User cancelled");
    FacebookManager::instance().Login([&] { ++ok; }, [&] { ++failed; });
    frames(2);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(FacebookManager::instance().RetrieveFacebookPortrait().at("width"), "512");
    SocialNetwork::install(previous);
}

// The location prompt through each answer of the system: the messages its object hears.
TEST_F(AdsTest, LocationRequestFollowsThePermissionFlow) {
    using A = sim::SandboxPermissions::Answer;
    struct Case {
        const char* what;
        std::vector<A> answers;
        int checks;  // checkPerm() calls by the screen (the resume adds its own)
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"granted at the prompt", {A::Grant}, 1, {"locationPrompt2"}},
        {"refused at the prompt", {A::Deny}, 1, {"enableLocation"}},
        {"refused, then asked again with a reason", {A::Deny, A::Grant}, 2, {"enableLocation", "locationPrompt2"}},
        {"refused for good", {A::DenyForever}, 2, {"enableLocation", "noLocation"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The screen stores a flag in the preferences, checked below. A fresh store for each case
        // keeps the flag of one from steering the next.
        Preferences::install(std::make_unique<MemoryPreferences>());
        auto permissions = std::make_shared<sim::SandboxPermissions>(engine);
        // Answers are queued before the component exists, and the prompts use them up in order.
        for (A a : c.answers) permissions->scriptAnswer(a);
        auto previous = Permissions::install(permissions);
        scene::Node& node = ui->scenes().activeScene().createRoot("Location");
        auto& location = node.addComponent<LocationRequest>();
        std::vector<std::string> heard;
        // Subscribed before the first frame, so a message sent as the component starts would be
        // recorded too.
        auto token = location.message.subscribe([&](const std::string& m) { heard.push_back(m); });
        frames(1);
        // A second check is what brings on the later message, as after a lasting refusal, where
        // enableLocation is followed by noLocation.
        for (int i = 0; i < c.checks; ++i) {
            location.checkPerm();
            frames(3);
        }
        EXPECT_EQ(heard, c.heard);
        // The flag is 1 after each of these flows, so it does not tell a grant from a refusal.
        EXPECT_EQ(Preferences::current().getInt(permission::ACCESS_FINE_LOCATION), 1);
        node.destroy();
        // The node gets a frame to go away while the sandbox permissions are still installed; the
        // earlier ones return after that.
        frames(1);
        Permissions::install(previous);
    }
}

}  // namespace
}  // namespace zorvex::testing
