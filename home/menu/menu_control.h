#pragma once
// The main menu ("main_menu"): MainMenuSceneControl switches between the menu and its loading
// cover and leaves for a game; `menu` coordinates what happens on arrival (the user record and
// the feed afresh, the challenges and the daily winners handed to their screens, a daily-prize
// win announced, push set up, the notification and rating prompts when their rules allow) and
// refreshes the feed and the boards while the menu stays open: 60 s after arrival, then 10 s
// after each answer. Every prompt waits for a quiet second: no dialog or other overlay on screen.
//
// Parts below "MenuCanvas": "Menu" (the menu) and "Loader" (the cover).
#include <array>
#include <chrono>
#include <string>

#include "net/records/date_time.h"
#include "net/records/leaderboard.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class MainMenuSceneControl : public scene::Behaviour {
public:
    static constexpr const char* SCENE = "main_menu";
    static constexpr const char* GAME_SCENE = "offline_game";
    static constexpr scene::BoundChild kMenu{"Menu"};
    static constexpr scene::BoundChild kLoader{"Loader"};
    static constexpr std::array kBoundChildren{kMenu, kLoader};
    static MainMenuSceneControl* instance;

    scene::Node* menu = nullptr;
    scene::Node* loader = nullptr;

    // Closes every dialog, shows the menu, hides the cover.
    void openMenu();
    // Closes every dialog, shows the cover and loads the game scene, whose first new game is a
    // round of `challengeID` (empty: a plain round). Whoever starts a challenge round hands the
    // strip its challenge first.
    static void StartGame(const std::string& challengeID = "");

    void awake() override;
    void onDestroy() override;
};

class menu : public scene::Behaviour {
public:
    static menu* instance;

    // Offer-wall identifiers are deployment values (AdSettings); the menu only asks for lists.
    double updateScoresTimer = 0;  // game time of the next periodic refresh
    bool updatingScores = false;   // a refresh or the arrival sequence is running
    static inline bool rateUsShown = false;             // raised in this run
    static inline bool promptNotificationShown = false;  // raised in this run

    // Preference keys.
    static constexpr const char* NOTIFICATION_KEY = "NOTIFICATION_KEY";
    static constexpr const char* LAUNCH_KEY = "LAUNCH_KEY";
    static constexpr const char* LAST_RATE_US = "LastRateUs";
    static constexpr const char* GLOBAL_GAME_COUNT = "global_game_count";
    static constexpr const char* APPLICATION_ID = "com.zorvex.game";  // the store page's id

    // Requests the daily winners and fills the Daily board.
    void refreshLeaderboards();
    // Hands the challenges and suggestions to their screens, then refreshLeaderboards().
    void SetChallengesAndLeaderboards();
    // Announces a daily-prize win carried by the user record.
    void checkWinner();
    void promptNotification();
    void CheckReviewPrompt();
    bool checkOfferwall() { return false; }
    // The notification-permission rule of the arrival sequence.
    void notificationRule();

    // "Tue, March 3rd at 9:05 PM".
    static std::string FormatDate(DateTime date);
    static std::string GetDaySuffix(int day);
    static std::string GetEasternTimeZoneInfo() { return "America/New_York"; }
    // The device's local date as a short text ("12/24/2026").
    static std::string ShortDate();
    // A dialog or another overlay is on screen.
    static bool OverlayVisible();
    // Waits until nothing is on screen over the menu, then `secs` seconds more; starts over when
    // something comes up during those seconds.
    static Routine afterNoPopupIsVisibleWaitForSeconds(double secs);
    static void handleNotificationOpened(const std::string& result);

    // The claim code of the announced win (the prize page opens with it), for tests.
    const std::string& announcedClaimCode() const { return claimCode_; }
    bool arrivalDone() const { return arrivalDone_; }

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    Routine arrival();
    Routine winnersRoutine(LeaderboardsPayload boards);
    Routine periodicRefresh();
    void rate(int stars);
    std::string claimCode_;
    bool arrivalDone_ = false;
    RoutineId winnersId_ = 0;
};

}  // namespace zorvex::home
