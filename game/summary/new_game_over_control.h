#pragma once
// The round's summary: the end banner ("Banners/Lose", "FirstPlace", "Jackpot", "Victory"), the
// round's score ("Rows/Score"), the bonus zone reached and what it added ("Rows/Bonus": "Name",
// "Label1", "Label3", their "Circle" marks, "Patterns/1" and "2", "Icon", the rocket gauge
// "Gauge" with "Rocket" and "Percent"), the final score counted up ("Rows/Final"), today's
// total and rank ("Rows/Today": "Total", "Rank"), up to three leaderboard neighbours
// ("Ranking", a GameOverRanking) and the continue button ("Continue").
#include <memory>
#include <optional>

#include "net/records/player_list.h"
#include "net/records/user_info.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class NewGameOverControl : public scene::Behaviour {
public:
    static NewGameOverControl* instance;

    static void SetSummary(int endType, int initialDailyScore, int finalDailyScore, int rank, std::optional<Ranking> ranking);
    static void Show();
    static bool Showing();
    // The reveal has shown everything (the ranking is up).
    static bool Revealed();

    int endType = 0;
    int initialDailyScore = 0;
    int dailyTotalScore = 0;
    int rank = 0;
    std::optional<Ranking> ranking;
    float rocketPos = -0.2f, rocketTarget = 0;
    float offsetX = -300, width = 600;
    int rocketPoints = 0, minPoints = 0;
    float height = 0;

    void configure(const json& values) override;
    void awake() override;
    void update() override;
    void onDestroy() override;
    void ContinueButton();

private:
    void show();
    Routine reveal(int score, int finalScore);
    Routine circle(scene::Image* mark);
    void proceed();
    // The longest the continue waits for an interstitial to report.
    static constexpr double INTERSTITIAL_WAIT_SECONDS = 90.0;
    int continueTicket_ = 0;  // which continue is waiting: a late report of an earlier one is ignored
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    scene::Node* part(const char* path);
    scene::Text* text(const char* path);
    bool gaugeRunning_ = false;
    bool revealed_ = false;
    bool hasBonus_ = false;
    float shownFinal_ = 0;
    scene::Button* button_ = nullptr;
    EventTokens events_;
};

// Three neighbours on today's board: entries "0", "1", "2" (the first is in the layout, the
// other two are copies), each with the shared portrait ("Portrait": its picture ring takes the
// player's or the others' colour) and the highlight "Border" of the signed-in player.
class GameOverRanking : public scene::Behaviour {
public:
    static GameOverRanking* instance;
    static void Set(const std::vector<UserInfo>& users, const std::vector<int>& ranks);

    scene::Color localPlayer{1.f, 0.85f, 0.1f, 1.f};
    scene::Color otherPlayer{0.2f, 0.6f, 1.f, 1.f};

    void configure(const json& values) override;
    void awake() override;
    void onDestroy() override;

private:
    std::vector<scene::Node*> entries_;
};

}  // namespace zorvex::board
