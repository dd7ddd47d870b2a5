#pragma once
// The in-game zone strip: one entry per zone ("Strip/Entry" is the template: "Number", "Icon",
// "Text", "Value"), the big zone tile that rides over the current zone ("BigZone" with "Value"
// and "Icon"), and the zone-reached notification ("Notification" with "Background" and
// "Banner" holding "Title", "Message" and the icons "Rocket", "2x", "3x", "4x"; "Milestone"
// with "Label1" and "Label2"; the full-board "Rocket"). The notification may sit elsewhere on
// the screen (above the board) with its path in the layout value "notification".
#include <string>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class BonusZoneControl : public scene::Behaviour {
public:
    static BonusZoneControl* instance;
    static void Reset();
    static void SetZoneIndex(int index);
    static int ZoneIndex();
    // Whether the zone-reached notification is showing (its banner is up).
    static bool NotificationShowing();
    static std::string NotificationTitle();
    static scene::Node* ZoneCanvas();

    // Places the strip for the board's score; true when the big tile moved to a higher zone.
    bool SetZone();

    int mode = 1;   // 1 plain, 2 multiplier, 3 rocket
    int level = 0;

    void configure(const json& values) override;
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    std::string notificationPath_;  // below the scene root, when it is not the child "Notification"
    Routine setUp();
    Routine notify(bool effect);
    void onScoreChange();
    void refreshValues();
    void placeBigTile(int index);
    std::vector<int> thresholds_;
    std::vector<scene::Node*> entries_;
    scene::Node* strip_ = nullptr;
    scene::Node* entryTemplate_ = nullptr;
    scene::Node* bigZone_ = nullptr;
    scene::Text* bigValue_ = nullptr;
    scene::Image* bigIcon_ = nullptr;
    scene::Node* notification_ = nullptr;
    scene::CanvasGroup* background_ = nullptr;
    scene::Node* banner_ = nullptr;
    scene::Node* milestone_ = nullptr;
    scene::Node* rocket_ = nullptr;
    float backgroundTarget_ = 0;
    float spacing_ = 0;
    int index_ = -1;
    int lastLeaderScore_ = -1;
    bool built_ = false;
    bool bigShown_ = false;
    float shake_ = 0;
    scene::Vec2 shakeBase_{};
    RoutineId notifyRoutine_ = 0;
    EventTokens events_;
};

}  // namespace zorvex::board
