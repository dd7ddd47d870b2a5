#pragma once
// The profile card: a portrait with the rank and score boards (laid out in the scene, not
// written here). Used on the profile screen, in the user search and in the follow view.
//
// Parts: "Portrait" (a PortraitControl), "RankBoard/Global/Value", "RankBoard/Weekly/Value",
// "ScoreBoard/Won/Value", "ScoreBoard/Lose/Value".
#include <array>
#include <string>

#include "app/widgets/portrait_control.h"
#include "platform/scene/behaviour.h"

namespace zorvex::home {

class ProfileFrameControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kPortrait{"Portrait", "PortraitControl"};
    static constexpr scene::BoundChild kGlobal{"RankBoard/Global/Value", "Text"};
    static constexpr scene::BoundChild kWeekly{"RankBoard/Weekly/Value", "Text"};
    static constexpr scene::BoundChild kWon{"ScoreBoard/Won/Value", "Text"};
    static constexpr scene::BoundChild kLose{"ScoreBoard/Lose/Value", "Text"};
    static constexpr std::array kBoundChildren{kPortrait, kGlobal, kWeekly, kWon, kLose};
    static constexpr float kHeightWithButton = 1650;
    static constexpr float kHeightWithoutButton = 1500;
    static void registerType();

    PortraitControl* portraitControl = nullptr;
    scene::Text* globalRankValue = nullptr;
    scene::Text* weeklyRankValue = nullptr;
    scene::Text* wonValue = nullptr;
    scene::Text* loseValue = nullptr;
    scene::Node* rectTrans = nullptr;

    // Shows the user on the portrait (id, name, picture); the other values are not shown. The
    // undo count goes with the user handed on (a challenge's wager is capped by it).
    void SetInfo(std::int32_t userId, const std::string& username, const std::string& imageFile, int stats = 0,
                 int won = 0, int played = 0, int undos = 0);
    UserInfo GetUserInfo() const;
    void SetFrameHeight(float height);

    void awake() override;

private:
    void setUp();
};

}  // namespace zorvex::home
