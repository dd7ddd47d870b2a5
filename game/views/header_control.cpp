/*
 * Announces a newly reached bonus zone in the title and handles leaving the game from the header.
 * A score change is reduced to a mode and a level; when that pair changes, the running banner is
 * stopped, the texts are set and the banner timer restarts. The per-frame update then moves the
 * timer, swaps the two labels and puts the normal title back at the end. The same update watches
 * the back key and pulses the settings outline while the static raised flag is set.
 */
#include "game/views/header_control.h"

#include <cmath>

#include "app/dialogs/popup_window.h"
#include "app/sound/sound_manager.h"
#include "game/board/board_control.h"
#include "game/tutorial/tutorial.h"
#include "game/views/bonus_zones.h"
#include "game/views/ingame_scores.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::board {

using scene::Node;

HeaderControl* HeaderControl::instance = nullptr;

namespace {
constexpr float BANNER_SECONDS = 4.f;
}

void HeaderControl::awake() {
    instance = this;
    Node& root = node();
    title_ = &root.find("Title");
    label1_ = root.find("Title/Label1").getComponent<scene::Text>();
    label2_ = root.find("Title/Label2").getComponent<scene::Text>();
    // Message, settings outline and home button may be absent from the scene, so later uses test
    // for null. The title and its two labels are used without such a test and must exist.
    if (Node* m = root.findOptional("Message")) message_ = m->getComponent<scene::Text>();
    settingsOutline_ = root.findOptional("SettingsButton/Outline");
    if (Node* home = root.findOptional("HomeButton"))
        if (auto* b = home->getComponent<scene::Button>()) events_ += b->onClick.subscribe([this] { OnHomeButton(); });
    events_ += BoardControl::OnScoreChange.subscribe([this] { onScoreChange(); });
    title_->setActive(false);
    label2_->node().setActive(false);
    if (message_) message_->node().setActive(false);
}

void HeaderControl::onDestroy() {
    // The subscribed callbacks capture `this`, so they have to go before the object does.
    events_.clear();
    // Cleared only if it still points here, so a header that has since registered itself is kept.
    if (instance == this) instance = nullptr;
}

void HeaderControl::ShowHeaderTitle(bool show) {
    if (instance) instance->title_->setActive(show);
}

// Serves both as the early stop and as the normal end of the banner. It leaves the current mode
// and level alone, so stopping does not make the same zone announce itself again.
void HeaderControl::StopHeaderAnimation() {
    if (!instance) return;
    instance->banner_ = -1;
    instance->label2_->node().setActive(false);
    instance->label1_->node().setActive(true);
    if (instance->message_) instance->message_->node().setActive(false);
    instance->title_->transform().localScale = {1, 1};
}

void HeaderControl::DisableSettingsEffect() {
    // The flag is static and is cleared even without a header; otherwise the next one would start
    // pulsing. The outline is hidden here at once instead of on the next update.
    settingsRaised = false;
    if (instance && instance->settingsOutline_) instance->settingsOutline_->setActive(false);
}

void HeaderControl::onScoreChange() {
    BoardControl* board = BoardControl::instance;
    if (!board) return;
    const int score = board->score();
    if (score == 0) return;
    const rules::BonusPoints bp = HomeBonusZoneControl::GetBonusZonePoints(score, -1);
    if (!bp.zone) return;
    // Mode 1 is a plain zone: it is recorded but shows no banner. Recording it lets a bonus zone
    // reached afterwards count as a change.
    int mode = 1, level = 0;
    const float fraction = rules::displayFraction(*bp.zone);
    const int mult = rules::displayMultiplier(*bp.zone);
    if (score == 33 || fraction > 0) {
        mode = 3;
        // A fraction of 0.6 gives level 2 and one of 0.1 gives level 0. A score of 33 gets level 4
        // whatever the zone's fraction is.
        level = score == 33 ? 4 : fraction >= 0.75f ? 3 : fraction >= 0.5f ? 2 : fraction >= 0.25f ? 1 : 0;
    } else if (mult >= 2) {
        mode = 2;
        level = mult;
    }
    if (mode == currentMode && level == currentLevel) return;
    currentMode = mode;
    currentLevel = level;
    // Resets labels and scale first, so a banner still running from the previous zone does not
    // carry its state into the new one.
    StopHeaderAnimation();
    if (mode == 3 || mode == 2) {
        label2_->setText("You reached the " + bp.zone->name);
        if (message_) message_->setText(ZoneDescription(*bp.zone));
        playBanner();
    }
}

// Zero or more means running; the labels are swapped by the next update, not here.
void HeaderControl::playBanner() { banner_ = 0; }

void HeaderControl::OnHomeButton() {
    SoundManager::PlayClick();
    if (BoardControl::instance) BoardControl::instance->quitGame();
}

void HeaderControl::update() {
    const float dt = static_cast<float>(deltaTime());
    // The zone banner: the title swaps to "You reached the ..." with a bounce, then back.
    if (banner_ >= 0) {
        banner_ += dt;
        const bool second = banner_ < BANNER_SECONDS;
        label1_->node().setActive(!second);
        label2_->node().setActive(second);
        if (message_) message_->node().setActive(second);
        // Half a sine wave over the first 0.3 s: the title grows from 1 to 1.15 at 0.15 s, is back
        // at 1 at 0.3 s and stays there for the rest of the banner.
        const float bounce = banner_ < 0.3f ? 1.f + 0.15f * std::sin(banner_ / 0.3f * 3.14159f) : 1.f;
        title_->transform().localScale = {bounce, bounce};
        if (!second) StopHeaderAnimation();
    }
    // The back key asks to leave, unless something else is in front of the board.
    scene::SceneManager* scenes = scene::SceneManager::current();
    // Tested before the key is read, so a press queued in one update is acted on in the next.
    if (quitQueued_) {
        quitQueued_ = false;
        SoundManager::PlayClick();
        if (BoardControl::instance) BoardControl::instance->quitGame();
    } else if (scenes && scenes->keyDownThisFrame(scene::Key::Back) && !PopupWindow::IsVisible() &&
               !IngameScores::OnboardActive() && !tutorial::Tutorial::IsActive()) {
        quitQueued_ = true;  // after one frame, so the key does not also close the question
    }
    if (settingsOutline_) {
        if (settingsOutline_->activeSelf() != settingsRaised) settingsOutline_->setActive(settingsRaised);
        if (settingsRaised)
            if (auto* img = settingsOutline_->getComponent<scene::Image>()) {
                // The alpha is a triangle wave of 1.8 s: 0 at t = 0, 0.9 at t = 0.9, then down to
                // 0 again.
                const float t = std::fmod(static_cast<float>(time()), 1.8f);
                img->color.a = 0.9f - std::fabs(t - 0.9f);
            }
    }
}

}  // namespace zorvex::board
