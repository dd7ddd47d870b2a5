/*
 * Runs the main menu scene and the chain of work that follows its appearance. MainMenuSceneControl
 * swaps the menu and its cover and hands a challenge id to the next game. The `menu` class starts
 * arrival(), a coroutine that renews the session's payload, passes its parts to the screens and
 * then raises prompts one after another. `updatingScores` keeps arrival() and periodicRefresh()
 * apart: update() starts a refresh when it is clear and the timer has passed. Both paths install
 * the payload before refreshLeaderboards(), which reads it back from Game.
 */
#include "home/menu/menu_control.h"

#include <ctime>

#include "app/dialogs/popup_window.h"
#include "app/dialogs/popup_window_control.h"
#include "app/settings/app_settings.h"
#include "app/sound/sound_manager.h"
#include "app/utils/claim_page.h"
#include "app/utils/kelvo_utils.h"
#include "game/board/challenge_hand_over.h"
#include "game/session/game.h"
#include "game/views/ingame_scores.h"
#include "home/leaderboards/leaderboard_control.h"
#include "home/menu/challenge_round.h"
#include "home/menu/home_screen_control.h"
#include "home/neighbours.h"
#include "home/menu/menu_push.h"
#include "net/ads/ad_manager.h"
#include "net/ads/offer_wall.h"
#include "net/connection/connection.h"
#include "net/connection/connection_effects.h"
#include "net/connection/exchanges.h"
#include "net/connection/server_request.h"
#include "net/records/number_format.h"
#include "net/records/player_list.h"
#include "platform/clock.h"
#include "platform/json/json.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/engine.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::home {

using scene::Node;

// --- the scene ---

MainMenuSceneControl* MainMenuSceneControl::instance = nullptr;

void MainMenuSceneControl::awake() {
    instance = this;
    menu = bindChild(kMenu);
    loader = bindChild(kLoader);
    // The strip's follow view reaches down to the leaderboard's tabs, which stay in reach to
    // leave it.
    Node* follow = menu->findOptional("TopPlayers/Strip/Friends");
    Node* boards = menu->findOptional("Home/Leaderboards");
    if (follow && boards) {
        // The height kept free below the follow view: the boards' offset plus their height. With
        // an offset of 40 and a height of 600, 640 units stay free.
        const float keep = boards->transform().anchoredPosition.y + boards->size().y;
        scene::RectTransform& t = follow->transform();
        // Anchors stretched over the parent make sizeDelta relative to the parent's size, and the
        // top pivot hangs the view from the upper edge. In a parent 1600 high, a delta of -640
        // gives a view 960 high whose free part is all at the bottom.
        t.anchorMin = {0, 0};
        t.anchorMax = {1, 1};
        t.pivot = {0.5f, 1};
        t.anchoredPosition = {0, 0};
        t.sizeDelta = {0, -keep};
    }
    InstallChallengeRounds();
    openMenu();
}

void MainMenuSceneControl::onDestroy() {
    // Challenge rounds are removed by the current instance alone, so a scene that has already
    // replaced this one keeps the rounds it installed.
    if (instance == this) {
        instance = nullptr;
        RemoveChallengeRounds();
    }
}

void MainMenuSceneControl::openMenu() {
    PopupWindow::CloseAll();
    menu->setActive(true);
    loader->setActive(false);
}

void MainMenuSceneControl::StartGame(const std::string& challengeID) {
    // The id must be stored before the scene loads, because the new game picks it up from there.
    // An empty id is stored too.
    board::ChallengeHandOver::Set(challengeID);  // the game screen's new game carries it
    PopupWindow::CloseAll();
    // Without a menu scene there is no cover to show, and the game scene is loaded all the same.
    if (instance) {
        instance->loader->setActive(true);
        instance->menu->setActive(false);
    }
    ConnectionEffects::current().LoadScene(GAME_SCENE);
}

// --- the menu ---

menu* menu::instance = nullptr;

namespace {
// Indexed by month number minus one, as chrono counts months from 1.
constexpr const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
// Indexed by weekday::c_encoding(), in which Sunday is 0.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// "25" for 25, "12.5" for 12.5: the shortest general form.
std::string shortNumber(float value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(value));
    return buf;
}

std::string userKey() { return Game::settings().userKey; }
}  // namespace

std::string menu::GetDaySuffix(int day) {
    // The teens are tested before the last digit, which would otherwise give "11st" or "12nd"; 21
    // and 22 rightly reach the switch and become "21st" and "22nd".
    if (day == 11 || day == 12 || day == 13) return "th";
    switch (day % 10) {
        case 1: return "st";
        case 2: return "nd";
        case 3: return "rd";
        default: return "th";
    }
}

// Splits the time into its calendar day and the time since that midnight. The value is formatted
// as it stands, with no time zone conversion.
std::string menu::FormatDate(DateTime date) {
    using namespace std::chrono;
    const auto day = floor<days>(date);
    const year_month_day ymd{day};
    const hh_mm_ss<std::chrono::seconds> tod{date - day};
    const weekday wd{day};
    const int d = static_cast<int>(static_cast<unsigned>(ymd.day()));
    int h = static_cast<int>(tod.hours().count());
    // AM or PM is chosen from the 24-hour value, before the hour is reduced. 21:05 becomes "9:05
    // PM"; 00:05 reduces to hour 0, which is written as 12, giving "12:05 AM".
    const char* tt = h < 12 ? "AM" : "PM";
    h %= 12;
    if (h == 0) h = 12;
    // Two digits and the terminating zero.
    char minutes[3];
    std::snprintf(minutes, sizeof minutes, "%02d", static_cast<int>(tod.minutes().count()));
    return std::string(kDays[wd.c_encoding()]) + ", " + kMonths[static_cast<unsigned>(ymd.month()) - 1] + " " +
           std::to_string(d) + GetDaySuffix(d) + " at " + std::to_string(h) + ":" + minutes + " " + tt;
}

std::string menu::ShortDate() {
    // The device's calendar day in its own time zone.
    const std::time_t now = std::chrono::system_clock::to_time_t(Engine::current().clock().utcNow());
    std::tm local{};
    localtime_r(&now, &local);
    // tm_mon counts from 0 and tm_year from 1900, hence the additions: 11 and 126 give month 12
    // and year 2026. Nothing is padded with zeros. notificationRule() stores this text and
    // compares it for equality, so a change of format would make a stored day look like a
    // different one.
    return std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday) + "/" +
           std::to_string(local.tm_year + 1900);
}

bool menu::OverlayVisible() {
    return PopupWindow::IsVisible() || HomeScreenControl::IsOnboardVisible() || MenuOverlays::current().AnyVisible();
}

Routine menu::afterNoPopupIsVisibleWaitForSeconds(double secs) {
    for (;;) {
        while (OverlayVisible()) co_await nextFrame();
        // Each pass through the outer loop starts the full count again. With `secs` at 1, an
        // overlay that appears after 0.9 s and closes later still costs a whole new second.
        const double end = time() + secs;
        bool interrupted = false;
        while (time() < end) {
            co_await nextFrame();
            // Tested after every frame, including the one that reaches the end time, so the wait
            // cannot finish on a frame where an overlay has just appeared.
            if (OverlayVisible()) {
                interrupted = true;
                break;
            }
        }
        if (!interrupted) co_return;
    }
}

void menu::handleNotificationOpened(const std::string& result) { MenuPush::handleNotificationOpened(result); }

void menu::awake() {
    instance = this;
    // The periodic refresh waits for the arrival sequence, which clears this at its end.
    updatingScores = true;
    AdController::HideBanner();
}

void menu::onDestroy() {
    if (instance == this) instance = nullptr;
}

void menu::start() { startRoutine(arrival()); }

// The steps run strictly in order, and the waits between them keep one prompt from covering
// another: the win dialog has to be closed before the notification prompt is considered, and that
// one before the rating prompt.
Routine menu::arrival() {
    const std::string receiver = node().name();
    OfferWalls::ListOffers(receiver);
    OfferWalls::ListSurveys(receiver);
    OfferWalls::ListTransactions(receiver);
    OfferWalls::ListCompletedOffers(receiver);

    updatingScores = true;
    // Without a signed-in user there is nothing to announce or ask. The timer is still set and the
    // flag cleared, so the periodic refresh works for this player as well.
    if (!Game::payload().user || Game::payload().user->id <= 0) {
        updateScoresTimer = time() + 60;
        updatingScores = false;
        arrivalDone_ = true;
        co_return;
    }
    ConnectionEffects::current().SetPayload(Game::payload());
    // A working copy in which each answer replaces its own part. An answer without the expected
    // data leaves the earlier user or game record in place, so a failed request does not empty the
    // menu.
    Payload payload = Game::payload();
    co_await exchange::userInfo(userKey(), [&payload](ConnectionResponse r) {
        if (const auto* user = r.dataAs<FullUserPayload>()) payload.user = *user;
    });
    co_await exchange::gamePayload([&payload](ConnectionResponse r) {
        if (const auto* game = r.dataAs<GamePayload>()) payload.game = *game;
    });
    // Must come before the next call, which reads the challenges and boards from the installed
    // payload.
    ConnectionEffects::current().SetPayload(payload);
    SetChallengesAndLeaderboards();
    LeaderboardControl::Show(LeaderboardType::Daily, false);
    co_await afterNoPopupIsVisibleWaitForSeconds(1);

    checkWinner();
    co_await afterNoPopupIsVisibleWaitForSeconds(1);

    // An id that is not positive is handed over as an empty string.
    if (const auto& user = Game::payload().user)
        MenuPush::SetUp(user->id > 0 ? std::to_string(user->id) : std::string(), user->email_address, user->username);
    co_await nextFrame();

    notificationRule();
    co_await afterNoPopupIsVisibleWaitForSeconds(1);

    const bool offerwall = checkOfferwall();
    co_await afterNoPopupIsVisibleWaitForSeconds(1);
    if (!offerwall) CheckReviewPrompt();

    // The flag is cleared after the last step, so no periodic refresh can start while prompts are
    // still being worked through.
    updateScoresTimer = time() + 60;
    updatingScores = false;
    arrivalDone_ = true;
}

void menu::SetChallengesAndLeaderboards() {
    Log::log("SET CHALLENGES AND LEADERBOARDS");
    const auto& user = Game::payload().user;
    if (user && user->challenges) {
        const auto now = std::chrono::floor<std::chrono::seconds>(Engine::current().clock().utcNow());
        std::vector<ChallengeActivePayload> kept;
        for (const ChallengeActivePayload& c : user->challenges->active) {
            // Keeps challenges in which the player takes part on either side.
            if (c.challenger_id != user->id && c.opponent_id != user->id) continue;
            if (c.status == "DECLINED") {
                const auto created = parseDateTime(c.created);
                // A time that does not read counts as the earliest possible one.
                if (!created) continue;
                // Whole days, rounded down: a declined challenge 20 days and 23 hours old is 503
                // hours, counts as 20 and stays; at 504 hours it counts as 21 and is dropped.
                // Challenges with another status are kept whatever their age.
                const auto age = std::chrono::duration_cast<std::chrono::hours>(now - *created).count() / 24;
                if (age > 20) continue;
            }
            kept.push_back(c);
        }
        // An empty list is handed over too, so challenges that have ended leave the screen.
        // Suggestions are passed on only when there are some.
        ChallengeScreens::current().SetActiveChallenges(kept);
        if (!user->challenges->suggestions.empty())
            ChallengeScreens::current().SetSuggestions(user->challenges->suggestions);
    }
    refreshLeaderboards();
}

void menu::refreshLeaderboards() {
    const Payload& p = Game::payload();
    if (!p.game || !p.game->leaderboards) return;
    // A request still running for an older feed is stopped, so its late answer cannot overwrite
    // the boards of the newer one.
    if (winnersId_) routines().stop(winnersId_);
    // The record goes in by value: the coroutine outlives this call, and the payload it came from
    // may be replaced while the request is under way.
    winnersId_ = startRoutine(winnersRoutine(*p.game->leaderboards));
}

// `boards` is the feed's record as it was when the winners were asked for.
Routine menu::winnersRoutine(LeaderboardsPayload boards) {
    std::vector<LeaderboardEntryPayload> entries;
    // The callback fills a local of this coroutine, which stays alive because the request is
    // awaited. If the answer holds no winners, `entries` stays empty and the Daily list is set
    // empty.
    co_await exchange::winners(userKey(), Game::userID, [&entries](ConnectionResponse r) {
        const auto* w = r.dataAs<Winners>();
        if (!w) return;
        for (const WinnerData& d : w->Data) {
            LeaderboardEntryPayload e;
            e.user = UserPayload{};
            e.user->id = d.userId;
            e.user->username = d.username.value_or("");
            e.user->profile_image = d.profileURL.value_or("");
            e.date = FormatDate(d.date);
            e.score = d.score;
            e.amount = "$" + shortNumber(d.amount);
            e.yourScore = d.yourScore;
            entries.push_back(std::move(e));
        }
    });
    // Yesterday's first entry is shown as the winner with its score; with no entries, the winner
    // stays blank and the value "0".
    LeaderboardListControl::Winner winner;
    std::string value = "0";
    if (!boards.yesterday.empty()) {
        winner = boards.yesterday.front();
        value = std::to_string(boards.yesterday.front().score);
    }
    LeaderboardControl::SetList(LeaderboardType::Daily, entries, winner, value);
    LeaderboardControl::SetBoards(boards);
    LeaderboardControl::RefreshTopPlayers();
    // Marks the routine as finished, so the next refresh does not try to stop it.
    winnersId_ = 0;
}

void menu::checkWinner() {
    const auto& user = Game::payload().user;
    // Text shorter than two characters cannot hold even "{}". An empty "{}" passes here and is
    // caught by the length test below.
    if (!user || user->win.size() < 2) return;
    json win;
    try {
        win = json::JSONParse(user->win);
    } catch (...) {
        return;
    }
    if (win.length() == 0) return;
    const std::string message = "<b>Congratulations!\nYou won the Daily\nJackpot of $" + win.getString("amount") +
                                " for \n" + win.getString("win_date") + "!</b>";
    // Kept for announcedClaimCode(); the dialog's button captures its own copy and does not depend
    // on this object.
    claimCode_ = win.getString("claim_code");
    SoundManager::PlayClip(Clip::WinDaily, 1);
    PopupWindowControl::ShowTodayWinner(
        message,
        [code = claimCode_] {
            SoundManager::PlayClick();
            // The prize page opens the winner's session with the key, as the win claim page does.
            ClaimPage::Open(ClaimPage::PrizeAddress(ServerBaseUrl(), userKey(), code));
        },
        PopupWindowControl::NONE);
}

// Considers the prompt at most once per calendar day. The first arrival with a count of 4 or more
// stores the day without asking; another arrival that day returns at once, and one on a different
// day asks unless push is already authorized. Below 4 nothing is stored.
void menu::notificationRule() {
    Preferences& prefs = Preferences::current();
    const std::string today = ShortDate();
    if (prefs.hasKey(NOTIFICATION_KEY)) {
        if (prefs.getString(NOTIFICATION_KEY) == today) return;
        if (MenuPush::Authorized()) Log::log("push: the player is subscribed");
        else promptNotification();
        // The day is stored even when no prompt came up, because the player is subscribed or was
        // already asked in this run.
        prefs.setString(NOTIFICATION_KEY, today);
        prefs.save();
        return;
    }
    if (prefs.getInt(LAUNCH_KEY, 0) < 4) return;
    prefs.setString(NOTIFICATION_KEY, today);
    prefs.save();
}

void menu::promptNotification() {
    // The flag is static, so a menu rebuilt after a game does not ask again in the same run.
    if (promptNotificationShown) return;
    promptNotificationShown = true;
    PopupWindowControl::ShowNotification(
        [] {
            SoundManager::PlayClick();
            MenuPush::Prompt([](bool granted) {
                Log::log(std::string("push: permission ") + (granted ? "granted" : "denied"));
            });
        },
        PopupWindowControl::NONE);
}

// Asks for a rating when this version has not been rated, the user record does not rule it out, at
// least one game is counted and the question has not come up in this run. The cheap refusals come
// first, so `rateUsShown` is set only when the dialog really opens.
void menu::CheckReviewPrompt() {
    Preferences& prefs = Preferences::current();
    // Holds the version that was last rated, so a new version may ask again.
    if (prefs.getString(LAST_RATE_US) == Game::settings().version) return;
    const auto& user = Game::payload().user;
    if (user && user->review_prompt == "1") return;
    if (prefs.getInt(GLOBAL_GAME_COUNT, 0) <= 0) return;
    if (rateUsShown) return;
    rateUsShown = true;
    // The dialog can outlast the menu. The handle is tested before rate() uses `this`, and a
    // result of zero or fewer stars sends nothing.
    PopupWindowControl::ShowRateUs([h = node().handle(), this](int stars) {
        SoundManager::PlayClick();
        if (stars <= 0 || !h) return;
        rate(stars);
    }, PopupWindowControl::NONE);
}

void menu::rate(int stars) {
    // `stars` is a parameter of the coroutine, not a capture: parameters are copied into its
    // frame, whereas the lambda object is gone once this statement ends.
    startRoutine([](int stars) -> Routine {
        co_await exchange::review(userKey(), stars, [stars](ConnectionResponse r) {
            if (r.hasData()) {
                // Recorded only after the server has answered with data. A failed submission
                // leaves the old value, so a later run can ask again.
                Preferences::current().setString(LAST_RATE_US, Game::settings().version);
                Preferences::current().save();
                // Three stars or more lead to the store page; one or two get a thank-you dialog
                // instead.
                if (stars > 2) {
                    KelvoUtils::OpenWeb(std::string("market://details?id=") + APPLICATION_ID);
                } else {
                    PopupWindowControl::ShowSimpleDialog("Thanks For Rating!", "We'll review\nyour submission!",
                                                         [] { SoundManager::PlayClick(); }, "Okay",
                                                         PopupWindowControl::NONE);
                }
                return;
            }
            PopupWindowControl::ShowSimpleDialog("Sorry", r.message, [] { SoundManager::PlayClick(); }, "Okay",
                                                 PopupWindowControl::NEW_INSTANCE);
        });
    }(stars));
}

void menu::update() {
    if (!updatingScores && time() > updateScoresTimer) {
        Log::log("Update Top Players");
        // Set before the routine starts, or each further frame would start another refresh while
        // the answer is awaited.
        updatingScores = true;
        startRoutine(periodicRefresh());
    }
}

Routine menu::periodicRefresh() {
    std::optional<GamePayload> feed;
    co_await exchange::gamePayload([&feed](ConnectionResponse r) {
        if (const auto* game = r.dataAs<GamePayload>()) feed = *game;
    });
    if (feed) {
        // The payload is read after the answer has come and only its game part is replaced, so
        // changes made to the user record in the meantime are kept.
        Payload p = Game::payload();
        p.game = std::move(feed);
        ConnectionEffects::current().SetPayload(p);
        refreshLeaderboards();
        board::IngameScores::RefreshTopLeaderboards();
    }
    // Counted from the end of the request, so refreshes cannot overlap however slow the server is:
    // an answer at 130 s allows the next one after 140 s. Without a feed the boards stay as they
    // are and the same delay leads to the next try.
    updateScoresTimer = time() + 10;
    updatingScores = false;
}

}  // namespace zorvex::home
