#pragma once
// The home screen's bonus-zone slider: a strip of the day's zone thresholds the player drags
// under a marker; the labels show the zone under it (threshold, the total a round reaching it
// gives, icon, name and description). Released, the strip glides to the nearest zone. The zone
// list and the bonus computation are the session's (board::HomeBonusZoneControl).
//
// Parts: "Window/Strip" (its first child is the entry template, with a "Label"), "Score", "Amount",
// "Icon", "Name", "Description". The slider's own node takes the drags.
#include <array>

#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class HomeBonusZoneControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kStrip{"Window/Strip"};
    static constexpr scene::BoundChild kScore{"Score", "Text"};
    static constexpr scene::BoundChild kAmount{"Amount", "Text"};
    static constexpr scene::BoundChild kIcon{"Icon", "Image"};
    static constexpr scene::BoundChild kName{"Name", "Text"};
    static constexpr scene::BoundChild kDescription{"Description", "Text"};
    static constexpr std::array kBoundChildren{kStrip, kScore, kAmount, kIcon, kName, kDescription};
    static constexpr int kLeading = 4;   // places before the first zone
    static constexpr int kTrailing = 3;  // places after the last

    float step = 0;       // the distance between two places
    int zoneIndex = -1;   // the zone under the marker
    int shownScore = 0;   // the score the labels show
    bool pressed = false;

    // Moves the strip to zone `index` at once (screens and tests).
    void snapTo(int index);
    bool built() const { return built_; }
    float offset() const;

    void awake() override;
    void start() override;
    void update() override;
    bool handlesDrag() const override { return true; }
    void onPointerDown(const scene::PointerEvent&) override;
    void onPointerUp(const scene::PointerEvent&) override;
    void onBeginDrag(const scene::PointerEvent&) override;
    void onDrag(const scene::PointerEvent& e) override;
    void onEndDrag(const scene::PointerEvent&) override;
    void OnShowInfo();

private:
    Routine build();
    // The labels for the strip's offset; `exact` shows the zone's own threshold.
    void evaluate(bool exact);
    scene::Node* strip_ = nullptr;
    scene::Text *score_ = nullptr, *amount_ = nullptr, *name_ = nullptr, *description_ = nullptr;
    scene::Image* icon_ = nullptr;
    bool built_ = false;
    bool gliding_ = false;
    int lastZone_ = -1;
};

}  // namespace zorvex::home
