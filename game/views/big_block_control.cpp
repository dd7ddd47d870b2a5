/*
 * Drives the big tile from static calls that change the current instance and from per-frame
 * updates that carry the motion out. Transition and ShowSpeedCountdown mostly just set a target of
 * 0 or 1; update moves the game-over slide toward its target, and lateUpdate does the same for the
 * countdown frame. A spin swaps the centre slot for the spin animation and holds a sound player,
 * whose presence tells update to keep the sound going. The static calls need awake to have run,
 * since it sets the instance and finds the nodes.
 */
#include "game/views/big_block_control.h"

#include <algorithm>

#include "app/sound/sound_manager.h"
#include "game/board/block_control.h"
#include "game/board/board_control.h"
#include "game/speedplay/speed_play_control.h"
#include "game/views/score_button_control.h"
#include "platform/audio.h"

namespace zorvex::board {

using scene::Node;

BigBlockControl* BigBlockControl::instance = nullptr;

void BigBlockControl::awake() {
    instance = this;
    Node& root = node();
    blockTrans = &root.find("Frame");
    center = root.find("Frame/Center").getComponent<BlockControl>();
    if (center) {
        center->awake();
        center->forwardTaps = false;
    }
    spinAnimation = root.findOptional("Frame/Spin");
    noMoves = root.findOptional("Frame/NoMoves");
    frameGameOver = root.findOptional("Frame/GameOverFrame");
    frameSpeed = root.findOptional("Frame/SpeedFrame");
    speedPlay = root.findOptional("SpeedPlay");
    if (speedPlay) {
        if (Node* t = speedPlay->findOptional("Timer")) timer_ = t->getComponent<scene::Text>();
        if (Node* t = speedPlay->findOptional("Timer/MS")) timerMs_ = t->getComponent<scene::Text>();
    }
    if (Node* b = root.findOptional("CenterButton")) centerButton = b->getComponent<scene::Button>();
    // The layout holds the tile at its game-over height. That height must be read before y is
    // zeroed, because update places the tile at this value times the slide's progress.
    blockGameOverPosY = blockTrans->transform().anchoredPosition.y;
    blockTrans->transform().anchoredPosition.y = 0;
    events_ += ScoreButtonControl::OnButtonChange.subscribe([this] {
        if (centerButton) centerButton->interactable = ScoreButtonControl::buttonEnabled();
    });
    if (centerButton)
        events_ += centerButton->onClick.subscribe([] {
            if (ScoreButtonControl::instance) ScoreButtonControl::instance->OnMouseDown();
            // The click is passed on as a press and the flag cleared straight after, so it does
            // not stay set once the click is handled.
            ScoreButtonControl::isPressed = false;
        });
}

void BigBlockControl::start() {
    if (center) center->SetState(BlockState::Selected);
    lerp = 0.01f;
    // lateUpdate writes this alpha only while lerp2 and target2 differ. Both begin at 0, so the
    // frame has to be made transparent here or it would keep its layout alpha.
    setAlpha(frameSpeed, 0);
    if (speedPlay) speedPlay->setActive(false);
}

void BigBlockControl::onDestroy() {
    events_.clear();
    // The spin sound's player belongs to the sound manager, which a closing game may have
    // destroyed first (the window closed mid-spin): then it is gone and silent already.
    if (spinSource && SoundManager::instance) spinSource->stop();
    spinSource = nullptr;
    // A newer tile may already have put itself here in its awake; clearing without the test would
    // cut that one off.
    if (instance == this) instance = nullptr;
}

// A canvas group is preferred, as it fades the children too; without one only the image's own
// colour changes. A missing node is ignored, which lets callers pass optional children.
void BigBlockControl::setAlpha(Node* n, float a) {
    if (!n) return;
    if (auto* g = n->getComponent<scene::CanvasGroup>()) g->alpha = a;
    else if (auto* i = n->getComponent<scene::Image>()) i->color.a = a;
}

void BigBlockControl::Set(const std::string& value) {
    if (!instance || !instance->center) return;
    instance->center->setValue(value);
    Show();
}
void BigBlockControl::Set(const std::string& value, const std::string& number) {
    if (!instance || !instance->center) return;
    // A new number pops in.
    if (instance->center->value() != value && !value.empty() && value != "?") instance->popIn_ = 0;
    instance->center->setValue(value);
    instance->center->setNumber(number);
    Show();
}
void BigBlockControl::Set(const std::string& value, const std::string& number, scene::Color color) {
    Set(value, number);
    if (instance && instance->center && instance->center->valueLabel) instance->center->valueLabel->color = color;
}
void BigBlockControl::Set(const std::string& value, const std::string& number, BlockState state) {
    Set(value, number);
    if (instance && instance->center) instance->center->SetState(state);
}
// Show and Hide switch the centre slot, not the whole tile, so the frame stays while the spin
// animation takes the slot's place. ShowNumber and HideNumber switch the value label alone.
void BigBlockControl::Show() {
    if (instance && instance->center) instance->center->node().setActive(true);
}
void BigBlockControl::Hide() {
    if (instance && instance->center) instance->center->node().setActive(false);
}
void BigBlockControl::ShowNumber() {
    if (instance && instance->center && instance->center->valueLabel) instance->center->valueLabel->node().setActive(true);
}
void BigBlockControl::HideNumber() {
    if (instance && instance->center && instance->center->valueLabel) instance->center->valueLabel->node().setActive(false);
}
std::string BigBlockControl::SelectedLabel() { return instance && instance->center ? instance->center->number() : std::string(); }
std::string BigBlockControl::ValueLabel() { return instance && instance->center ? instance->center->value() : std::string(); }
bool BigBlockControl::Spinning() { return instance && instance->spinAnimation && instance->spinAnimation->activeSelf(); }

scene::Vec2 BigBlockControl::CanvasCenter() {
    if (!instance) return {};
    // Measured on the sliding frame, so the result follows the tile toward its game-over position.
    return instance->blockTrans->worldRect().center();
}

void BigBlockControl::AnimateBlock(bool spin) {
    if (!instance) return;
    BigBlockControl& b = *instance;
    if (spin) {
        // A repeated call during a spin keeps the player that is already sounding instead of
        // starting a second one over it.
        if (!b.spinSource || !b.spinSource->isPlaying()) b.spinSource = SoundManager::PlayClip(Clip::TileSpin, 1.f);
        Hide();
        if (b.spinAnimation) b.spinAnimation->setActive(true);
    } else {
        if (b.spinSource) b.spinSource->stop();
        // Clearing the pointer is what ends the loop: update would take a stopped player that is
        // still held as a finished clip and play it again.
        b.spinSource = nullptr;
        Show();
        if (b.spinAnimation) b.spinAnimation->setActive(false);
    }
}

// With smooth set, update covers the whole slide at 1.5 a second, about 0.67 s. Otherwise lerp is
// put just past the target, 1.01 for 1 or 0.01 for 0, and the next update with any time elapsed
// settles it there.
void BigBlockControl::Transition(bool smooth) {
    if (!instance) return;
    BigBlockControl& b = *instance;
    const GameState s = BoardControl::State();
    if (s == GameState::NoMoves || s == GameState::GameWillEnd || s == GameState::GameOver) {
        b.target = 1;
        if (!smooth) b.lerp = 1.01f;
        if (b.center) b.center->SetState(BlockState::Lost);
        if (b.spinAnimation) b.spinAnimation->setActive(false);
    } else {
        b.target = 0;
        if (!smooth) b.lerp = 0.01f;
        if (b.center) b.center->SetState(BlockState::Selected);
    }
}

void BigBlockControl::update() {
    const float dt = static_cast<float>(deltaTime());
    // Repeats the clip for as long as AnimateBlock holds a player.
    if (spinSource && !spinSource->isPlaying()) spinSource = SoundManager::PlayClip(Clip::TileSpin, 1.f);
    // min and max stop the move exactly on the target, so it neither overshoots nor swings back
    // and forth.
    if (lerp < target) lerp = std::min(target, lerp + 1.5f * dt);
    else if (lerp > target) lerp = std::max(target, lerp - 1.5f * dt);
    const float l = std::clamp(lerp, 0.f, 1.f);
    blockTrans->transform().anchoredPosition.y = blockGameOverPosY * l;
    setAlpha(noMoves, l);
    setAlpha(frameGameOver, l);
    if (popIn_ < 1.f && center) {
        popIn_ = std::min(1.f, popIn_ + dt / 0.3f);
        // An overshooting pop: 0.6 -> 1.1 -> 1.
        const float p = popIn_;
        // Over 0.3 s, p = 0.3 gives a scale of 0.85, p = 0.6 the peak of 1.1 and p = 0.8 gives
        // 1.05. Both branches meet at 1.1, so there is no jump.
        const float s = p < 0.6f ? 0.6f + 0.5f * (p / 0.6f) : 1.1f - 0.1f * ((p - 0.6f) / 0.4f);
        center->node().transform().localScale = {s, s};
    }
}

void BigBlockControl::ShowSpeedCountdown(std::optional<double> remaining) {
    if (!instance) return;
    BigBlockControl& b = *instance;
    if (!remaining) {
        // The panel is left active here; lateUpdate switches it off after the frame has faded, so
        // the countdown does not vanish at once.
        b.target2 = 0;
        return;
    }
    b.target2 = 1;
    if (b.speedPlay) b.speedPlay->setActive(true);
    const auto [whole, hundredths] = SpeedPlayControl::CountdownTexts(*remaining);
    if (b.timer_) b.timer_->setText(whole);
    if (b.timerMs_) b.timerMs_->setText(hundredths);
}

void BigBlockControl::lateUpdate() {
    // The speed play countdown's frame fades toward its target, 3 a second; the panel goes
    // once the frame is gone.
    if (lerp2 != target2) {
        // Clamping to 0..1 also lands on the target, since target2 is either 0 or 1. Another
        // target would make the fade step back and forth around it.
        lerp2 = std::clamp(lerp2 + (target2 > lerp2 ? 1.f : -1.f) * 3.f * static_cast<float>(deltaTime()), 0.f, 1.f);
        setAlpha(frameSpeed, lerp2);
    }
    if (target2 == 0 && lerp2 <= 0 && speedPlay && speedPlay->activeSelf()) speedPlay->setActive(false);
}

}  // namespace zorvex::board
