/*
 * Builds the zone strip once the bonus data arrives, then follows the board's score with the big
 * tile and announces each climb into a rocket or multiplier zone. A score change goes through
 * onScoreChange to SetZone, which works out zone, mode and level and reports whether the tile
 * moved up. If it did, the texts are filled and the notify routine plays them out over several
 * seconds. The routine only sets targets for the backdrop and the shake; update animates both.
 * Until the strip is built, score changes are ignored.
 */
#include "game/views/bonus_zone_control.h"

#include <algorithm>
#include <cmath>

#include "app/sound/sound_manager.h"
#include "game/board/board_control.h"
#include "game/session/game.h"
#include "game/views/bonus_zones.h"
#include "platform/scene/tween.h"

namespace zorvex::board {

using scene::Node;

BonusZoneControl* BonusZoneControl::instance = nullptr;

namespace {
constexpr scene::Color ROCKET_TINT{1.f, 0.92156863f, 0.015686275f, 1.f};

scene::Text* textOf(Node* n, const char* path) {
    Node* c = n ? n->findOptional(path) : nullptr;
    return c ? c->getComponent<scene::Text>() : nullptr;
}

// Gives 0 when there is no game, no leaderboard or no entry today, so callers need no separate
// check.
int leaderScore() {
    const Payload& p = Game::payload();
    if (!p.game || !p.game->leaderboards || p.game->leaderboards->today.empty()) return 0;
    return p.game->leaderboards->today.front().score;
}
}  // namespace

void BonusZoneControl::configure(const json& values) {
    if (values.has("notification")) notificationPath_ = values.getString("notification");
}

void BonusZoneControl::awake() {
    instance = this;
    Node& root = node();
    strip_ = &root.find("Strip");
    entryTemplate_ = &root.find("Strip/Entry");
    entryTemplate_->setActive(false);
    bigZone_ = &root.find("BigZone");
    bigValue_ = textOf(bigZone_, "Value");
    if (Node* i = bigZone_->findOptional("Icon")) bigIcon_ = i->getComponent<scene::Image>();
    // A configured path is searched from the scene root, as the notification may lie outside this
    // node. It must be configured before awake, which looks it up just once.
    notification_ = notificationPath_.empty() ? root.findOptional("Notification") : root.root()->findOptional(notificationPath_);
    if (notification_) {
        if (Node* bg = notification_->findOptional("Background")) background_ = bg->getComponent<scene::CanvasGroup>();
        banner_ = notification_->findOptional("Banner");
        milestone_ = notification_->findOptional("Milestone");
        rocket_ = notification_->findOptional("Rocket");
        if (banner_) banner_->setActive(false);
        if (milestone_) milestone_->setActive(false);
        if (rocket_) rocket_->setActive(false);
        if (background_) background_->alpha = 0;
    }
    bigZone_->setActive(false);
    events_ += BoardControl::OnScoreChange.subscribe([this] { onScoreChange(); });
}

void BonusZoneControl::start() { startRoutine(setUp()); }

void BonusZoneControl::onDestroy() {
    events_.clear();
    if (instance == this) instance = nullptr;
}

// Waits frame by frame for the zones, then lays them out evenly. With a width of 400 and 5 zones
// the spacing is 80: entry 2 is centred at 160 + 40 = 200 and is 72 wide, which leaves a gap of 8.
Routine BonusZoneControl::setUp() {
    while (!HomeBonusZoneControl::bonusData()) co_await nextFrame();
    const std::vector<BonusZone>& zones = *HomeBonusZoneControl::bonusData();
    const float width = strip_->size().x;
    spacing_ = zones.empty() ? 0 : width / static_cast<float>(zones.size());
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const BonusZone& z = zones[i];
        Node& e = scene::instantiate(*entryTemplate_, strip_);
        e.setName("Zone" + std::to_string(i));
        e.transform().anchoredPosition = {spacing_ * static_cast<float>(i) + spacing_ / 2, 0};
        e.setSize({spacing_ - 8, e.size().y});
        // Entry 0 is the zone without a bonus and shows no number, icon or text. Any other entry
        // shows its icon, or its text when it has no icon.
        if (scene::Text* num = textOf(&e, "Number")) num->setText(i == 0 ? "" : std::to_string(z.score));
        const std::string icon = ZoneIcon(z, z.score);
        Node* iconNode = e.findOptional("Icon");
        if (iconNode) {
            iconNode->setActive(i > 0 && !icon.empty());
            if (auto* img = iconNode->getComponent<scene::Image>()) img->sprite = icon;
        }
        if (Node* t = e.findOptional("Text")) t->setActive(i > 0 && icon.empty());
        if (auto* img = e.getComponent<scene::Image>())
            img->color = rules::zoneKind(z, z.score) == rules::ZoneKind::Rocket && i > 0 ? ROCKET_TINT : scene::Color::white();
        e.setActive(true);
        entries_.push_back(&e);
        thresholds_.push_back(z.score);
    }
    // Must be set before onScoreChange, which returns early without it. That call then places the
    // tile for whatever score was reached while the data was awaited.
    built_ = true;
    refreshValues();
    onScoreChange();
}

void BonusZoneControl::refreshValues() {
    // Recorded first, so that update sees no difference on the next frame and does not refresh
    // again until the leader's score changes.
    lastLeaderScore_ = leaderScore();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        scene::Text* v = textOf(entries_[i], "Value");
        if (!v) continue;
        if (i == 0) {
            v->setText("");
            continue;
        }
        const int s = thresholds_[i];
        // Shows what a player would have on just reaching the zone: a threshold of 20 with 5 bonus
        // points reads 25.
        v->setText(FormatN0(s + HomeBonusZoneControl::GetBonusZonePoints(s, -1).points));
    }
}

void BonusZoneControl::Reset() {
    if (!instance) return;
    instance->bigZone_->setActive(false);
    instance->bigShown_ = false;
    // A notification of the last round does not carry over.
    if (instance->notifyRoutine_) instance->routines().stop(instance->notifyRoutine_);
    instance->notifyRoutine_ = 0;
    for (Node* n : {instance->banner_, instance->milestone_, instance->rocket_})
        if (n) n->setActive(false);
    instance->backgroundTarget_ = 0;
    // With -1 the next SetZone places the tile but reports no move, so the first zone of a round
    // is not announced.
    instance->index_ = -1;
    instance->placeBigTile(0);
}

// Moves nothing on screen; it sets the index that the next SetZone compares with. After
// SetZoneIndex(3), only a zone above 3 counts as a climb.
void BonusZoneControl::SetZoneIndex(int index) {
    if (index < 0 || !instance) return;
    instance->index_ = index;
}

int BonusZoneControl::ZoneIndex() { return instance ? instance->index_ : -1; }
Node* BonusZoneControl::ZoneCanvas() { return instance ? &instance->node() : nullptr; }
bool BonusZoneControl::NotificationShowing() { return instance && instance->banner_ && instance->banner_->activeSelf(); }
std::string BonusZoneControl::NotificationTitle() {
    scene::Text* t = instance ? textOf(instance->banner_, "Title") : nullptr;
    return t ? t->text() : std::string();
}

void BonusZoneControl::placeBigTile(int index) {
    if (entries_.empty()) return;
    // The clamp allows for an index of -1 or one past the last entry. Only x changes, so the big
    // tile keeps its own height.
    const int i = std::clamp(index, 0, static_cast<int>(entries_.size()) - 1);
    bigZone_->transform().anchoredPosition.x = entries_[static_cast<std::size_t>(i)]->transform().anchoredPosition.x;
}

bool BonusZoneControl::SetZone() {
    BoardControl* board = BoardControl::instance;
    if (!board || !built_) return false;
    const int score = board->score();
    const rules::BonusPoints bp = HomeBonusZoneControl::GetBonusZonePoints(score, -1);
    // Kept before index_ is overwritten, since both the move to the right and the return value
    // depend on the old index.
    const int previous = index_;
    index_ = bp.index;
    mode = 1;
    level = 0;
    if (bp.zone) {
        const float fraction = rules::displayFraction(*bp.zone);
        const rules::ZoneKind kind = rules::zoneKind(*bp.zone, score);
        if (kind == rules::ZoneKind::Rocket) {
            mode = 3;
            // A score of 33 gives level 4 whatever the fraction. Below that the highest step
            // reached counts: 0.6 gives 2, 0.8 gives 3, and under 0.25 the level stays 0.
            level = score == 33 ? 4 : fraction >= 0.75f ? 3 : fraction >= 0.5f ? 2 : fraction >= 0.25f ? 1 : level;
        } else if (kind == rules::ZoneKind::Multiplier) {
            mode = 2;
            level = rules::displayMultiplier(*bp.zone);
        }
    }
    if (bigValue_) bigValue_->setText(bp.index < 1 ? std::string("NO\nBONUS") : FormatN0(score + bp.points));
    if (bigIcon_) {
        const std::string icon = bp.zone && bp.index >= 1 ? ZoneIcon(*bp.zone, score) : std::string();
        bigIcon_->sprite = icon;
        bigIcon_->node().setActive(!icon.empty());
    }
    // Values stay visible only to the right of the current zone; the big tile shows the current
    // one.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (Node* v = entries_[i]->findOptional("Value")) v->setActive(static_cast<int>(i) > bp.index);
    const bool movedRight = bp.index > previous;
    placeBigTile(std::max(0, bp.index));
    // The second condition covers the first placement after Reset, when an index set beforehand
    // may mean there is no move to the right. Staying in a zone updates the text without replaying
    // the tween.
    if (movedRight || !bigShown_) {
        bigZone_->setActive(true);
        bigShown_ = true;
        if (auto* tw = bigZone_->getComponent<scene::Tween>()) tw->restart();
    }
    if (!node().activeSelf()) node().setActive(true);
    return movedRight && previous >= 0;
}

void BonusZoneControl::onScoreChange() {
    BoardControl* board = BoardControl::instance;
    if (!board || !built_) return;
    // Runs before the tests below, so the tile also follows scores that announce nothing, such as
    // 0 or one within the same zone.
    const bool moved = SetZone();
    const int score = board->score();
    if (score == 0 || !moved) return;
    const BonusZone* zone = HomeBonusZoneControl::GetBonusZoneData(index_);
    if (!zone || mode == 1) return;
    // A new zone replaces a notification still playing. The rocket is switched off as well,
    // because notify takes an active rocket as the sign to shake the screen.
    if (notifyRoutine_) routines().stop(notifyRoutine_);
    if (milestone_) milestone_->setActive(false);
    if (rocket_) rocket_->setActive(false);
    std::string title = "You reached the " + zone->name;
    // Must match a child's name under "Icons", as the loop below shows only the child with this
    // name: multiplier level 3 selects "3x".
    std::string icon = mode == 3 ? "Rocket" : std::to_string(level) + "x";
    std::string word;
    std::string big;
    if (mode == 3) {
        word = level == 2 ? "FANTASTIC!" : level == 4 ? "WINNER!" : level == 3 ? "AMAZING!" : "GREAT!";
        big = "<sprite=0 tint>" + std::to_string(score);
    } else {
        word = level == 2 ? "GOOD JOB!" : level == 3 ? "WELL DONE!" : "AWESOME!";
        big = std::to_string(score);
    }
    scene::Color face, outline;
    if (mode == 3) {
        face = {0.9f, 0.9f, 0.6f, 1};
        outline = scene::Color::rgba8(204, 186, 0);
    } else if (level == 2) {
        face = {0.65f, 0.9f, 0.6f, 1};
        outline = scene::Color::rgba8(0, 194, 0);
    } else if (level == 3) {
        face = {0.9f, 0.8f, 0.6f, 1};
        outline = scene::Color::rgba8(178, 153, 0);
    } else {
        face = {1, 0.65f, 0.65f, 1};
        outline = scene::Color::rgba8(230, 64, 51);
    }
    if (milestone_) {
        for (const char* path : {"Label1", "Label2"}) {
            if (scene::Text* t = textOf(milestone_, path)) {
                t->color = face;
                t->outline.enabled = true;
                t->outline.color = outline;
                if (Node* glow = t->node().child(0)) glow->setActive(mode == 3);
            }
        }
        if (scene::Text* t = textOf(milestone_, "Label1")) t->setText(zone->name);
        if (scene::Text* t = textOf(milestone_, "Label2")) t->setText(word);
        if (scene::Text* t = textOf(milestone_, "Big")) t->setText(big);
    }
    // Has to come before notify starts, which tests whether the rocket is active. The rocket then
    // stays up until the next notification or Reset.
    if (rocket_ && score == 33) rocket_->setActive(true);
    if (banner_) {
        if (scene::Text* t = textOf(banner_, "Title")) t->setText(title);
        if (scene::Text* t = textOf(banner_, "Message")) t->setText(ZoneDescription(*zone));
        if (Node* icons = banner_->findOptional("Icons"))
            for (const auto& c : icons->children()) c->setActive(c->name() == icon);
    }
    notifyRoutine_ = startRoutine(notify(!big.empty()));
}

// With a milestone and the backdrop already visible, the banner comes up after 1 s, the milestone
// goes at about 4.9 s and the banner at 8.9 s. A transparent backdrop delays everything after the
// first second by 0.55 s, so that it fades in ahead of the banner.
Routine BonusZoneControl::notify(bool effect) {
    if (effect && milestone_) {
        milestone_->setActive(true);
        SoundManager::PlayClip(Clip::Milestone, 1.f);
        co_await seconds(1);
    }
    // Takes down a banner left by a notification that was cut short, so it does not stand there
    // while the backdrop fades in.
    if (banner_) banner_->setActive(false);
    if (background_ && background_->alpha <= 0) {
        co_await seconds(0.5);
        backgroundTarget_ = 1;
        co_await seconds(0.05);
    }
    backgroundTarget_ = 1;
    if (banner_) banner_->setActive(true);
    co_await seconds(0.2);
    SoundManager::PlayClip(Clip::Notification, 1.f);
    if (rocket_ && rocket_->activeSelf()) {
        SoundManager::PlayClip(Clip::Rocket, 1.f);
        // The rest position is read only when no shake is running. Read in the middle of one, it
        // would be a displaced position, and the parent would end up there for good.
        if (shake_ <= 0 && node().parent()) shakeBase_ = node().parent()->transform().anchoredPosition;
        shake_ = 2.2f;
    }
    co_await seconds(3.7);
    if (milestone_) milestone_->setActive(false);
    co_await seconds(4);
    backgroundTarget_ = 0;
    if (banner_) banner_->setActive(false);
    // Marks the routine as finished, so that Reset and onScoreChange do not try to stop it.
    notifyRoutine_ = 0;
}

void BonusZoneControl::update() {
    const float dt = static_cast<float>(deltaTime());
    if (background_ && background_->alpha != backgroundTarget_) {
        const float step = 7.f * dt;
        // At 7 a second a full fade takes about 0.14 s. min and max land exactly on the target,
        // which ends the inequality above.
        background_->alpha = background_->alpha < backgroundTarget_ ? std::min(backgroundTarget_, background_->alpha + step)
                                                                    : std::max(backgroundTarget_, background_->alpha - step);
    }
    if (shake_ > 0 && node().parent()) {
        shake_ = std::max(0.f, shake_ - dt);
        auto& t = node().parent()->transform();
        // The swing shrinks evenly with the time left: 10 units at 2.2 s, 5 at 1.1 s. Sine and
        // cosine run at different speeds, so the path is not a plain circle, and the last step
        // puts the parent back exactly at its base.
        const float a = 10.f * (shake_ / 2.2f);
        t.anchoredPosition = shake_ > 0 ? scene::Vec2{shakeBase_.x + a * std::sin(shake_ * 47.f), shakeBase_.y + a * std::cos(shake_ * 53.f)}
                                        : shakeBase_;
    }
    // Checked every frame, so the strip's values follow a leaderboard that changes during play.
    if (built_ && leaderScore() != lastLeaderScore_) refreshValues();
}

}  // namespace zorvex::board
