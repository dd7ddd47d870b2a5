/*
 * Shows the bonus zones as a horizontal strip that is dragged under a fixed marker, with the
 * score, points, icon and texts of the zone found there. A routine builds the strip once the zones
 * have arrived, and built_ holds back dragging, gliding and snapping until then. The strip's x
 * offset is the shared state: evaluate turns it into zoneIndex, and after a release update glides
 * the strip to that zone and snaps it.
 */
#include "home/menu/home_bonus_zone_control.h"

#include <algorithm>
#include <cmath>

#include "game/session/game.h"
#include "game/views/bonus_zones.h"
#include "home/neighbours.h"
#include "platform/scene/input.h"
#include "platform/scene/tween.h"

namespace zorvex::home {

using scene::Node;

void HomeBonusZoneControl::awake() {
    strip_ = bindChild(kStrip);
    score_ = bindChild(kScore)->getComponent<scene::Text>();
    amount_ = bindChild(kAmount)->getComponent<scene::Text>();
    icon_ = bindChild(kIcon)->getComponent<scene::Image>();
    name_ = bindChild(kName)->getComponent<scene::Text>();
    description_ = bindChild(kDescription)->getComponent<scene::Text>();
}

void HomeBonusZoneControl::start() { startRoutine(build()); }

Routine HomeBonusZoneControl::build() {
    while (!Game::bonusZones() || Game::bonusZones()->empty()) co_await nextFrame();
    const std::vector<BonusZone> zones = *Game::bonusZones();
    Node* tmpl = strip_->child(0);
    if (!tmpl) co_return;
    step = tmpl->size().x;
    tmpl->setActive(false);
    const int places = kLeading + static_cast<int>(zones.size()) + kTrailing;
    for (int p = 0; p < places; ++p) {
        Node& entry = scene::instantiate(*tmpl, strip_);
        // Places count the fillers too, so a zone's index is its place less kLeading. If kLeading
        // were 2, place 2 would hold zone 0, and places 0 and 1 would be hidden fillers.
        const int z = p - kLeading;
        const bool real = z >= 0 && z < static_cast<int>(zones.size());
        entry.setName(real ? "Zone" + std::to_string(z) : "Filler");
        if (Node* label = entry.findOptional("Label"))
            label->getComponent<scene::Text>()->setText(real ? std::to_string(zones[static_cast<std::size_t>(z)].score) : "");
        entry.transform().anchoredPosition = {static_cast<float>(p) * step, 0};
        entry.setActive(real);
    }
    // Must be set before snapTo, which does nothing on an unbuilt strip.
    built_ = true;
    snapTo(0);
}

float HomeBonusZoneControl::offset() const { return strip_->transform().anchoredPosition.x; }

void HomeBonusZoneControl::snapTo(int index) {
    if (!built_) return;
    const int count = static_cast<int>(Game::bonusZones() ? Game::bonusZones()->size() : 0);
    // The inner max keeps the upper bound from falling to -1 with no zones, as clamp needs a range
    // that is not reversed.
    index = std::clamp(index, 0, std::max(0, count - 1));
    strip_->transform().anchoredPosition.x = -static_cast<float>(index + kLeading) * step;
    gliding_ = false;
    evaluate(true);
}

void HomeBonusZoneControl::evaluate(bool exact) {
    const std::vector<BonusZone>* zones = Game::bonusZones();
    if (!zones || zones->empty() || step <= 0) return;
    const int count = static_cast<int>(zones->size());
    const float place = -offset() / step;  // fractional place under the marker
    const int d = std::clamp(static_cast<int>(std::nearbyint(place)), kLeading, count + kLeading - 1);
    zoneIndex = d - kLeading;
    const BonusZone& zone = (*zones)[static_cast<std::size_t>(zoneIndex)];
    shownScore = zone.score;
    const float frac = place - static_cast<float>(d);
    if (!exact && frac > 0 && zoneIndex + 1 < count) {
        const int next = (*zones)[static_cast<std::size_t>(zoneIndex) + 1].score;
        shownScore += static_cast<int>(std::floor(frac * static_cast<float>(next - zone.score)));
    }
    const rules::BonusPoints bonus = board::HomeBonusZoneControl::GetBonusZonePoints(shownScore, zoneIndex);
    score_->setText(std::to_string(shownScore));
    amount_->setText("Total Points: " + board::FormatN0(shownScore + bonus.points));
    const std::string icon = board::ZoneIcon(zone, shownScore);
    icon_->node().setActive(!icon.empty());
    if (!icon.empty()) icon_->sprite = icon;
    if (zoneIndex > lastZone_ && lastZone_ >= 0) {
        // A higher zone: its icon pops in again.
        if (auto* tween = icon_->node().getComponent<scene::Tween>()) tween->restart();
    }
    lastZone_ = zoneIndex;
    name_->setText(zone.name);
    std::string text = board::ZoneDescription(zone);
    std::replace(text.begin(), text.end(), '\n', ' ');
    description_->setText(text);
}

void HomeBonusZoneControl::onPointerDown(const scene::PointerEvent&) {
    pressed = true;
    gliding_ = false;
}

void HomeBonusZoneControl::onPointerUp(const scene::PointerEvent&) {
    // A drag's end also comes through here, so whichever of the two events arrives second is
    // ignored. The evaluate call below fixes zoneIndex, the target that update glides to.
    if (!pressed) return;
    pressed = false;
    evaluate(false);
    gliding_ = true;
}

// Marks the press even if no pointer down was received here; otherwise the guard in onPointerUp
// would drop the drag's end and the strip would not glide.
void HomeBonusZoneControl::onBeginDrag(const scene::PointerEvent&) { pressed = true; }

void HomeBonusZoneControl::onDrag(const scene::PointerEvent& e) {
    if (!built_) return;
    const int count = static_cast<int>(Game::bonusZones()->size());
    float& x = strip_->transform().anchoredPosition.x;
    // The strip moves left for higher zones, so the last zone is the lower limit. With kLeading 2,
    // five zones and a step of 100, x stays within -600 and -200.
    x = std::clamp(x + e.delta.x, -static_cast<float>(count + kLeading - 1) * step, -static_cast<float>(kLeading) * step);
    evaluate(false);
}

void HomeBonusZoneControl::onEndDrag(const scene::PointerEvent& e) { onPointerUp(e); }

void HomeBonusZoneControl::update() {
    if (!gliding_ || !built_) return;
    const float target = -static_cast<float>(zoneIndex + kLeading) * step;
    float& x = strip_->transform().anchoredPosition.x;
    if (std::abs(target - x) <= 4) {
        snapTo(zoneIndex);
        return;
    }
    // Covers a share of the remaining distance: 100 units away with a 0.02 second frame, it moves
    // 20. The cap of 1 stops a frame longer than 0.1 seconds from overshooting. The texts are not
    // refreshed until the final snap.
    x += (target - x) * std::min(1.f, 10.f * static_cast<float>(deltaTime()));
}

void HomeBonusZoneControl::OnShowInfo() { MenuOverlays::current().ShowBonusZoneInfo(); }

}  // namespace zorvex::home
