#pragma once
// The challenge strip: the round being played of a challenge ("Rounds", "2 / 3") and both
// players' totals ("Player", "Opponent"; the player's grows with the round's score). It takes
// the challenge handed over by the menu when the game screen opens and stays for that screen;
// a screen opened without one hides it. Today's leader strip gives way to it.
#include <optional>
#include <string>

#include "app/widgets/portrait_control.h"
#include "net/records/user_info.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {


struct ChallengeInfo {
    int totalRounds = 0;
    int userRoundsPlayed = 0;
    int userTotalScore = 0;
    int opponentTotalScore = 0;
    UserInfo opponentInfo;
    void setRounds(int total, int played) {
        totalRounds = total;
        userRoundsPlayed = played;
    }
    void setScores(int userScore, int opponentScore) {
        userTotalScore = userScore;
        opponentTotalScore = opponentScore;
    }
};

class BoardChallengeControl : public scene::Behaviour {
public:
    static BoardChallengeControl* instance;
    // The challenge to show; consumed when shown.
    static inline std::optional<ChallengeInfo> challengeInfo;
    static void SetChallenge(ChallengeInfo info);

    PortraitControl* player = nullptr;
    PortraitControl* opponent = nullptr;
    int userTotalScore = 0;

    void awake() override;
    void onEnable() override;
    void onDestroy() override;
    void ShowChallenge();
    // The strip is up on this game screen.
    static bool Showing() { return instance && instance->node().activeSelf(); }

private:
    scene::Text* rounds_ = nullptr;
    bool showing_ = false;  // this screen's strip took a challenge
    EventTokens events_;
};

}  // namespace zorvex::board
