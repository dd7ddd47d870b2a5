#pragma once
// Today's leader strip on the game screen: pages ("Pages/<n>", each an IngameScoreControl)
// with page dots ("Dots"), left and right buttons, a help button and a feed refresh every
// 10 s (the first 60 s after start). The panel of type 0 shows today's leader ("Winner") next
// to the player ("Player").
#include <vector>

#include "app/widgets/portrait_control.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class IngameScoreControl : public scene::Behaviour {
public:
    int type = 0;  // 0: today's leader
    PortraitControl* player = nullptr;
    PortraitControl* winner = nullptr;

    void configure(const json& values) override;
    void awake() override;
    void start() override;
    void update() override;
    void Refresh();

private:
    EventTokens events_;
};

class IngameScores : public scene::Behaviour {
public:
    static IngameScores* instance;
    static constexpr double FIRST_REFRESH = 60;
    static constexpr double NEXT_REFRESH = 10;

    static void Show();
    static void RefreshTopLeaderboards();
    static bool OnboardActive();

    std::vector<IngameScoreControl*> controls;
    double updateScoresTimer = 0;
    bool updatingScores = false;
    int index = 0;
    double timer = 0;
    bool drag = false;

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void OnLeftButton();
    void OnRightButton();
    void OnHelpButton();
    void OnDrag();

private:
    bool shouldShow() const;
    EventTokens events_;
};

}  // namespace zorvex::board
