#include "game/views/jackpot_banner.h"

#include <algorithm>
#include <cmath>

#include "app/sound/sound_manager.h"
#include "game/board/board_control.h"
#include "game/session/game.h"
#include "game/tutorial/tutorial.h"
#include "platform/preferences.h"

namespace zorvex::board {

using scene::Node;

JackpotBanner* JackpotBanner::instance = nullptr;

namespace {
constexpr double kBlinkSeconds = 0.45;
constexpr double kBlinkStep = 1.0 / 30;
const Prizes* prizes() {
    const Payload& p = Game::payload();
    if (!p.game || !p.game->config || !p.game->config->prizes) return nullptr;
    return &*p.game->config->prizes;
}
}  // namespace

void JackpotBanner::awake() {
    instance = this;
    Node& root = node();
    title_ = root.find("Title").getComponent<scene::Text>();
    value_ = root.find("Value").getComponent<scene::Text>();
    info_ = root.findOptional("Title/Info");
    back_ = root.getComponent<scene::Image>();
    if (back_) backAlpha_ = back_->color.a;
    if (info_) {
        if (auto* b = info_->getComponent<scene::Button>()) events_ += b->onClick.subscribe([] { OnShowJackpotInfo(); });
    }
    // A round starts: the cycle begins with today's prize (the tutorial runs its own screen).
    events_ += BoardControl::OnGameStart.subscribe([] { ShowJackpotCycleFrom(0); });
    clear();
}

void JackpotBanner::onDestroy() {
    events_.clear();
    if (instance == this) instance = nullptr;
}

void JackpotBanner::clear() {
    if (back_) back_->color.a = 0;
    if (title_) title_->setText("");
    if (value_) value_->setText("");
    if (info_) info_->setActive(false);
}

void JackpotBanner::OnBoardReset() {
    if (!instance) return;
    instance->clear();
    instance->nextJackpotTime = Preferences::current().hasKey("tutorial") ? instance->time() + 5.0 : 0;
}

void JackpotBanner::ShowJackpotCycleFrom(int index) {
    if (!instance) return;
    instance->jackpotIndex = index;
    instance->nextJackpotTime = 1;  // in the past: the next frame steps
}

void JackpotBanner::ShowDailyJackpot() {
    if (!instance) return;
    const Prizes* p = prizes();
    instance->show(DAILY_TITLE, p ? &p->daily : nullptr);
}

void JackpotBanner::ShowSuperJackpot() {
    if (!instance) return;
    const Prizes* p = prizes();
    instance->show(JACKPOT_TITLE, p ? &p->jackpot : nullptr);
}

void JackpotBanner::show(const char* title, const std::vector<float>* amounts) {
    const std::optional<std::string> shown = amounts ? Prizes::Shown(*amounts) : std::nullopt;
    // A feed without the amount shows nothing rather than a made-up one.
    if (!shown) {
        clear();
        return;
    }
    if (back_) back_->color.a = backAlpha_;
    if (title_) title_->setText(title);
    if (value_) value_->setText(*shown);
    if (info_) info_->setActive(true);
    ++jackpotCount;
    blinkStart_ = time();
}

void JackpotBanner::OnShowJackpotInfo() {
    SoundManager::PlayClick();
    tutorial::Tutorial::ShowJackpotInfo();
}

void JackpotBanner::update() {
    if (nextJackpotTime > 0 && time() >= nextJackpotTime) {
        nextJackpotTime = time() + CYCLE_SECONDS;
        if (jackpotIndex == 0) ShowDailyJackpot();
        else ShowSuperJackpot();
        jackpotIndex = jackpotIndex == 0 ? 1 : 0;
    }
    // Each change blinks in: the texts fade up from nothing, in steps of kBlinkStep (smooth to
    // the eye, and half the frames drawn of a fade that changed every frame).
    if (blinkStart_ >= 0) {
        const double shown = std::floor((time() - blinkStart_) / kBlinkStep + 1e-6) * kBlinkStep;
        const float a = static_cast<float>(std::clamp(shown / kBlinkSeconds, 0.0, 1.0));
        if (title_) title_->color.a = a;
        if (value_) value_->color.a = a;
        if (a >= 1) blinkStart_ = -1;
    }
}

}  // namespace zorvex::board
