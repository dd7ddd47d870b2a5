/*
 * Keeps today's leader and the player's own score up to date on the strip. The strip asks the
 * connection for a fresh game payload on a timer, stores it through the connection effects and
 * then has its pages redraw. A page of type 0 reads the shared payload and the board's day score
 * on each refresh, and holds no scores of its own. Visibility depends on the board challenge, and
 * the arrow buttons move the page index within the collected pages.
 */
#include "game/views/ingame_scores.h"

#include "app/sound/sound_manager.h"
#include "game/board/board_control.h"
#include "game/session/game.h"
#include "game/views/board_challenge_control.h"
#include "game/views/strip_portrait.h"
#include "net/connection/connection.h"
#include "net/connection/connection_effects.h"
#include "platform/log.h"

namespace zorvex::board {

using scene::Node;

IngameScores* IngameScores::instance = nullptr;

// ---- one page -------------------------------------------------------------------------------

void IngameScoreControl::configure(const json& values) {
    // Without a "kind" value the type keeps its default of 0, the leader page.
    if (values.has("kind")) type = static_cast<int>(values.getNumber("kind"));
}

void IngameScoreControl::awake() {
    if (Node* p = node().findOptional("Player")) player = p->getComponent<PortraitControl>();
    if (Node* w = node().findOptional("Winner")) winner = w->getComponent<PortraitControl>();
    if (type == 0) events_ += BoardControl::OnGameStart.subscribe([this] { Refresh(); });
}

void IngameScoreControl::start() {
    if (type == 0) Refresh();
}

void IngameScoreControl::update() {
    // Refreshing each frame picks up a changed payload or day score without a separate event; the
    // id tests in Refresh keep the portraits from being set up again each time.
    if (type == 0) Refresh();
}

// Does nothing until both user and game are in the payload. Either portrait may be missing, and
// the other is still filled.
void IngameScoreControl::Refresh() {
    if (type != 0) return;
    const Payload& p = Game::payload();
    if (!p.user || !p.game) return;
    const int a = BoardControl::InitialDailyScore();
    const bool hasLeader = p.game->leaderboards && !p.game->leaderboards->today.empty();
    bool leaderIsPlayer = false;
    if (hasLeader && winner) {
        const LeaderboardEntryPayload& first = p.game->leaderboards->today.front();
        UserInfo leader = first.ToUserInfo();
        leaderIsPlayer = leader.ID == Game::userID;
        // When the player leads, the board's day score replaces the feed's, so both portraits show
        // the same number even if the feed lags behind.
        if (leaderIsPlayer) {
            leader.score = a;
            leader.name = Game::username();  // the feed may only know the leader's id
        }
        if (winner->ID() != leader.ID) ShowOnStrip(*winner, leader);
        winner->SetPoints(leader.score);
        winner->SetTitle("TODAY'S LEADER");
    } else if (winner) {
        // Id -1 marks the empty place, so the placeholder is set up once and not again on each
        // refresh while there is no leader.
        if (winner->ID() != -1) ShowOnStrip(*winner, UserInfo{-1, "No leader yet", 0, 0, ""});
        winner->SetPoints(0);
        winner->SetTitle("TODAY'S LEADER");
    }
    if (player) {
        if (player->ID() != Game::userID) ShowOnStrip(*player, UserInfo{Game::userID, Game::username(), 0, a, Game::userPortrait()});
        player->SetPoints(a);
        player->SetTitle("YOU");
        if (leaderIsPlayer && winner) winner->SetPoints(a);
    }
}

// ---- the strip ------------------------------------------------------------------------------

void IngameScores::awake() {
    instance = this;
    // Gathers the pages below this node; their number sets the upper limit for the right button.
    node().getComponentsInChildren(controls);
    if (Node* b = node().findOptional("Left"))
        if (auto* button = b->getComponent<scene::Button>()) events_ += button->onClick.subscribe([this] { OnLeftButton(); });
    if (Node* b = node().findOptional("Right"))
        if (auto* button = b->getComponent<scene::Button>()) events_ += button->onClick.subscribe([this] { OnRightButton(); });
    if (Node* b = node().findOptional("Help"))
        if (auto* button = b->getComponent<scene::Button>()) events_ += button->onClick.subscribe([this] { OnHelpButton(); });
}

void IngameScores::start() {
    // Counts from the start of the strip, so the first request goes out after 60 s and later ones
    // 10 s after the previous reply.
    updateScoresTimer = time() + FIRST_REFRESH;
    node().setActive(shouldShow());
}

void IngameScores::onDestroy() {
    events_.clear();
    if (instance == this) instance = nullptr;
}

bool IngameScores::shouldShow() const {
    return !BoardChallengeControl::challengeInfo.has_value() && !BoardChallengeControl::Showing();
}

// Applies the current visibility rule, so it can hide the strip as well as show it. Call it after
// the challenge state has changed.
void IngameScores::Show() {
    if (instance) instance->node().setActive(instance->shouldShow());
}

void IngameScores::RefreshTopLeaderboards() {
    if (!instance) return;
    for (IngameScoreControl* c : instance->controls) c->Refresh();
}

bool IngameScores::OnboardActive() { return false; }  // the leaderboard lesson comes with the onboarding screens

void IngameScores::OnLeftButton() {
    SoundManager::PlayClick();
    index = index > 0 ? index - 1 : 0;
    timer = time() + 8.5;
}

void IngameScores::OnRightButton() {
    SoundManager::PlayClick();
    // Stops at the last page instead of wrapping: with three pages the index stays at 2, and with
    // none it stays at 0.
    index = index + 1 < static_cast<int>(controls.size()) ? index + 1 : index;
    timer = time() + 8.5;
}

void IngameScores::OnHelpButton() { SoundManager::PlayClick(); }

void IngameScores::OnDrag() { drag = true; }

void IngameScores::update() {
    // One request at a time: while a reply is outstanding the timer is not looked at.
    if (updatingScores || time() < updateScoresTimer) return;
    Log::log("Update Top Players");
    // Set before the request, so that the callback can clear it even if it were to run at once.
    updatingScores = true;
    Connection::GamePayload([this, h = node().handle()](ConnectionResponse r) {
        // The node may be gone when the reply arrives, so the handle is tested before anything
        // that uses `this`.
        if (!h) return;
        if (const GamePayload* g = r.dataAs<GamePayload>()) {
            // The payload is copied when the reply arrives, not when the request is sent, and only
            // its game part is replaced. Changes made to the other parts in the meantime survive.
            Payload p = Game::payload();
            p.game = *g;
            ConnectionEffects::current().SetPayload(p);
            RefreshTopLeaderboards();
        }
        // Reached with or without usable data, so a failed request leaves the old scores standing
        // and is tried again after 10 s.
        updatingScores = false;
        updateScoresTimer = time() + NEXT_REFRESH;
    });
}

}  // namespace zorvex::board
