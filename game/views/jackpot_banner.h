#pragma once
// The jackpot banner under the board: it takes turns, every 8.5 s, between today's prize and the
// Instant 33 Jackpot, each as its title and amount ("$1,000.00") from the game feed, blinking in
// at each change. The info button opens the tutorial's page on the jackpot. Children: "Title", "Value" (texts),
// "Title/Info" (the info button).
#include <functional>
#include <vector>

#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class JackpotBanner : public scene::Behaviour {
public:
    static JackpotBanner* instance;

    static constexpr const char* DAILY_TITLE = "TODAY'S PRIZE";
    static constexpr const char* JACKPOT_TITLE = "INSTANT 33 JACKPOT";
    static constexpr double CYCLE_SECONDS = 8.5;

    // Steps the cycle on the next frame, starting with `index` (0 today's prize, 1 the jackpot).
    static void ShowJackpotCycleFrom(int index);
    static void ShowDailyJackpot();
    static void ShowSuperJackpot();
    // The board was reset: the banner is cleared; on a device that has seen the tutorial the
    // cycle starts 5 s later.
    static void OnBoardReset();
    // The info button: the tutorial's page on the jackpot.
    static void OnShowJackpotInfo();

    int jackpotIndex = 0;
    int jackpotCount = 0;        // changes shown so far (each blinks in)
    double nextJackpotTime = 0;  // game time of the next step; 0 when off

    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void show(const char* title, const std::vector<float>* amounts);
    void clear();
    scene::Text* title_ = nullptr;
    scene::Text* value_ = nullptr;
    scene::Node* info_ = nullptr;
    scene::Image* back_ = nullptr;  // the banner's panel, shown only with a prize on it
    float backAlpha_ = 1;
    double blinkStart_ = -1;
    EventTokens events_;
};

}  // namespace zorvex::board
