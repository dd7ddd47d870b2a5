/*
 * Keeps the panel's score text in step with the board's score changes and turns the continue tap
 * into a way out of the round.
 */
#include "game/summary/game_over_control.h"

#include "app/sound/sound_manager.h"
#include "game/board/board_control.h"
#include "game/session/game.h"
#include "game/summary/gameplay_scene_control.h"

namespace zorvex::board {

void GameOverControl::awake() {
    if (scene::Node* s = node().findOptional("Frame/Score")) score_ = s->getComponent<scene::Text>();
    if (scene::Node* b = node().findOptional("Frame/Continue"))
        if (auto* button = b->getComponent<scene::Button>()) events_ += button->onClick.subscribe([this] { ContinueButton(); });
    events_ += BoardControl::OnScoreChange.subscribe([this] { updateScore(); });
}

void GameOverControl::updateScore() {
    if (score_ && BoardControl::instance) score_->setText(std::to_string(BoardControl::instance->score()));
}

void GameOverControl::ContinueButton() {
    SoundManager::PlayClick();
    // A non-empty challengeID marks a challenge, which returns to the menu; other rounds restart
    // on the board.
    if (Game::data.challengeID && !Game::data.challengeID->empty()) GameplaySceneControl::BackToMainMenu();
    else BoardControl::RestartGame();
}

}  // namespace zorvex::board
