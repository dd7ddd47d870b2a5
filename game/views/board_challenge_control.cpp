/*
 * Shows a challenge that waits in a static slot until a strip takes it. SetChallenge may come
 * before the strip exists, in which case onEnable picks the challenge up, or while it is there,
 * when it is shown directly. Once taken, the slot is emptied and the player's total is kept, so
 * later score changes add to it.
 */
#include "game/views/board_challenge_control.h"

#include "game/board/board_control.h"
#include "game/session/game.h"
#include "game/views/ingame_scores.h"
#include "game/views/strip_portrait.h"

namespace zorvex::board {

using scene::Node;

BoardChallengeControl* BoardChallengeControl::instance = nullptr;

void BoardChallengeControl::awake() {
    instance = this;
    if (Node* r = node().findOptional("Rounds")) rounds_ = r->getComponent<scene::Text>();
    if (Node* p = node().findOptional("Player")) player = p->getComponent<PortraitControl>();
    if (Node* o = node().findOptional("Opponent")) opponent = o->getComponent<PortraitControl>();
    events_ += BoardControl::OnScoreChange.subscribe([this] {
        // The round's score is added to the total from before the round: 120 and a score of 15
        // show 135.
        if (player && BoardControl::instance) player->SetPoints(userTotalScore + BoardControl::instance->score());
    });
}

void BoardChallengeControl::onEnable() { ShowChallenge(); }

void BoardChallengeControl::onDestroy() {
    events_.clear();
    if (instance == this) instance = nullptr;
}

void BoardChallengeControl::SetChallenge(ChallengeInfo info) {
    challengeInfo = std::move(info);
    IngameScores::Show();
    if (instance) {
        instance->node().setActive(true);
        // If activating the node has already run onEnable, the slot is empty by now and this call
        // leaves the strip as it is.
        instance->ShowChallenge();
    }
}

void BoardChallengeControl::ShowChallenge() {
    if (!challengeInfo) {
        // A strip that took its challenge keeps it for this screen (enabled again, or shown
        // again by a second hand-over); a screen that never had one hides it.
        if (!showing_) node().setActive(false);
        return;
    }
    const ChallengeInfo info = *challengeInfo;
    // Rounds played excludes the current one, so 1 played of 3 reads "2 / 3".
    if (rounds_) rounds_->setText(std::to_string(info.userRoundsPlayed + 1) + " / " + std::to_string(info.totalRounds));
    userTotalScore = info.userTotalScore;
    if (player) {
        ShowOnStrip(*player, UserInfo{Game::userID, Game::username(), Game::userUndos(), info.userTotalScore, Game::userPortrait()});
        player->SetPoints(info.userTotalScore);
    }
    if (opponent) {
        ShowOnStrip(*opponent, info.opponentInfo);
        opponent->SetPoints(info.opponentTotalScore);
    }
    challengeInfo.reset();
    showing_ = true;
}

}  // namespace zorvex::board
