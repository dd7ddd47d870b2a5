/*
 * Runs the main button: a press starts the spin and locks the button, and the release ends the
 * pressed state. Enabling goes through one setter, which updates the look and raises the change
 * event. The per-frame update turns the pointer state into press and release calls, decides
 * whether the label is visible, blinks it together with the big tile's number and pulses the
 * surface colour while the button is enabled.
 */
#include "game/views/score_button_control.h"

#include <algorithm>
#include <cmath>

#include "app/sound/sound_manager.h"
#include "game/board/board_control.h"
#include "game/session/game.h"
#include "game/views/ambient.h"
#include "game/views/big_block_control.h"

namespace zorvex::board {

using scene::Node;

ScoreButtonControl* ScoreButtonControl::instance = nullptr;
bool ScoreButtonControl::isPressed = false;
Event<> ScoreButtonControl::OnButtonChange;

void ScoreButtonControl::awake() {
    instance = this;
    Node& root = node();
    surface_ = bindChild(kSurface);
    surfaceImage_ = surface_->getComponent<scene::Image>();
    button_ = surface_->getComponent<scene::Button>();
    label_ = bindChild(kLabel)->getComponent<scene::Text>();
    Node* scoreNode = root.findOptional("Score");
    // The score text may sit beside the surface or inside it; without either, score changes are
    // not written anywhere.
    if (!scoreNode) scoreNode = root.findOptional("ButtonSurface/Score");
    if (scoreNode) score_ = scoreNode->getComponent<scene::Text>();
    playButton_ = root.findOptional("PlayButton");
    glow_ = root.findOptional("Glow");
    isPressed = false;
    // The setter returns early when nothing changes, so the flag starts as true to make the next
    // call really apply the disabled look. The surface and button must be bound by then.
    _buttonEnabled = true;
    setButtonEnabled(false);
    if (glow_) glow_->setActive(false);
    HidePlayButton();
    if (button_) events_ += button_->onClick.subscribe([this] {
        // A click whose press was not seen (the press and release came in one frame).
        if (!heldByPointer_) OnMouseDown();
        // Forgets the held press once its click has arrived, so the next click is again checked
        // for a press that went unseen.
        heldByPointer_ = false;
        OnMouseUp();
    });
    if (playButton_)
        if (auto* b = playButton_->getComponent<scene::Button>())
            events_ += b->onClick.subscribe([] {
                if (BoardControl::instance) BoardControl::instance->PlayButton();
            });
    events_ += BoardControl::OnScoreChange.subscribe([this] {
        // A score of 12 reads "12 / 33".
        if (score_ && BoardControl::instance) score_->setText(std::to_string(BoardControl::instance->score()) + " / 33");
    });
}

void ScoreButtonControl::onDestroy() {
    events_.clear();
    if (instance == this) instance = nullptr;
    // The flag is static and outlives the button, so a press cut short by leaving the screen must
    // not remain set.
    isPressed = false;
}

void ScoreButtonControl::setButtonEnabled(bool value) {
    // Listeners hear about real changes only, and by then the flag and the look already have their
    // new state.
    if (value == _buttonEnabled) return;
    _buttonEnabled = value;
    if (instance) instance->applyEnabled();
    OnButtonChange.raise();
}

void ScoreButtonControl::applyEnabled() {
    if (surfaceImage_) surfaceImage_->color = _buttonEnabled ? enabledColor : disabledColor;
    if (button_) button_->interactable = _buttonEnabled;
    // Disabling puts the glow out, but enabling does not light it; that is left to whoever uses
    // EffectObj.
    if (!_buttonEnabled && glow_) glow_->setActive(false);
}

void ScoreButtonControl::SetButtonLabel(const std::string& text) {
    if (!instance) return;
    instance->label_->setText(text);
    instance->blink = text == PLACE;
    // Blinking may have left the big tile's number hidden, so a change to another label brings it
    // back.
    if (!instance->blink) BigBlockControl::ShowNumber();
}

std::string ScoreButtonControl::ButtonLabel() { return instance ? instance->label_->text() : std::string(); }

void ScoreButtonControl::ShowPlayButton() {
    if (instance && instance->playButton_) instance->playButton_->setActive(true);
}
void ScoreButtonControl::HidePlayButton() {
    if (instance && instance->playButton_) instance->playButton_->setActive(false);
}
Node* ScoreButtonControl::EffectObj() { return instance ? instance->glow_ : nullptr; }

void ScoreButtonControl::OnMouseDown() {
    if (!_buttonEnabled) return;
    SoundManager::PlayClick();
    // The button is locked before the spin starts, so a second press cannot start another one. The
    // pressed flag is also set first, so code run by Spin already sees it.
    setButtonEnabled(false);
    isPressed = true;
    if (glow_) glow_->setActive(false);
    BoardControl::Spin();
}

void ScoreButtonControl::OnMouseUp() { isPressed = false; }

void ScoreButtonControl::update() {
    if (positionObject) node().transform().anchoredPosition = positionObject->transform().anchoredPosition;
    // The press starts the spin; the number waits for the release.
    if (button_) {
        // The pressed flag keeps a button that is held down over several frames from counting as
        // new presses, even if it is enabled again meanwhile.
        if (button_->pressed() && _buttonEnabled && !isPressed) {
            heldByPointer_ = true;
            OnMouseDown();
        } else if (!button_->pressed() && isPressed && heldByPointer_) {
            OnMouseUp();
        }
    }
    BoardControl* board = BoardControl::instance;
    // An enabled button shows its label. A disabled one shows it only during play, with a game
    // loaded, a selected label other than "x", no generation running and no tile selected.
    bool show = _buttonEnabled ||
                      (board && board->state() == GameState::Playing && BigBlockControl::SelectedLabel() != "x" &&
                       !BoardControl::IsGenerating() && !BoardControl::TileSelected() && Game::data.hasGame());
    // "PLACE YOUR TILE" blinks, and the big tile's number with it.
    if (blink && show) show = std::fmod(time(), 1.0) < 0.7;
    if (label_->node().activeSelf() != show) label_->node().setActive(show);
    if (blink) {
        if (show) BigBlockControl::ShowNumber();
        else BigBlockControl::HideNumber();
    }
    if (_buttonEnabled && surfaceImage_) {
        // The phase runs at half the ambient time, so a pulse lasts 2.4 units of it. At 1.2 units
        // t is 0.6, f peaks at 0.6 and the colour is dimmed to 0.82; at both ends it is back at
        // full strength.
        const float t = std::fmod(static_cast<float>(AmbientTime()) * 0.5f, 1.2f);
        const float f = std::clamp(0.6f - std::fabs(t - 0.6f), 0.f, 1.f);
        const float k = 1 - 0.3f * f;
        surfaceImage_->color = {enabledColor.r * k, enabledColor.g * k, enabledColor.b * k, 1};
    }
}

}  // namespace zorvex::board
