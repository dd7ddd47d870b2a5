#pragma once
// A scripted player for challenges, through the screens as a person taps them: on the menu it
// challenges a player by name (an empty slot's search finds them, or the follow view's search
// follows them; their card's Challenge button opens the set-up, the wager is stepped up to the
// one asked for), accepts the
// challenges that await it (a "NEW" slot), and plays a round whenever a slot reads "Your Turn"
// (the round dialog's Play); the round itself, the sign-in before and every other screen are the
// game screen's scripted player's. The headless player and the end-to-end tests use it.
//
//   ChallengePlayer p(app.automation(), {.challenge = "vera", .wager = 2});
//   while (!p.done()) { p.step(); app.automation().frame(); }
#include <optional>
#include <string>
#include <vector>

#include "game/board/board_player.h"
#include "platform/scene/automation.h"

namespace zorvex::home {

class ChallengePlayer {
public:
    struct Options {
        std::string challenge;  // the player to challenge, by user name (empty: nobody)
        int wager = 1;          // undos wagered on it
        bool accept = false;    // accept the challenges that await the player
        bool play = true;       // play a round whenever it is the player's turn
        // With challenges still being played but none the player's turn: how long to keep
        // looking, in real seconds (the menu is opened again every `lookAgainSeconds`); 0 ends
        // at once.
        double waitSeconds = 0;
        double lookAgainSeconds = 10;
        board::BoardPlayer::Options board;  // the sign-in, the rounds and the dialogs elsewhere
    };

    ChallengePlayer(scene::Automation& ui, Options options);

    // Looks at the screen and makes at most one tap. Call once per frame.
    void step();
    // Nothing left to do on the menu (or it gave up).
    bool done() const { return done_ || failed(); }
    bool failed() const { return !failure_.empty() || board_.failed(); }
    std::string failure() const { return failure_.empty() ? board_.failure() : failure_; }

    int challengesSent() const { return sent_; }
    int accepted() const { return accepted_; }
    int roundsStarted() const { return roundsStarted_; }
    const board::BoardPlayer& board() const { return board_; }
    // The labels of the menu's challenge slots as last seen ("" for an empty slot).
    const std::vector<std::string>& slotLabels() const { return labels_; }
    // The message of the last refusal the player was shown ("Challenge" or "Error" dialogs).
    const std::string& lastRefusal() const { return refusal_; }

private:
    enum class Route { None, OpenFollowView, OpenSearch, Search, PickRow, Follow, CloseCard, CloseSearch, OpenCard, Setup };

    bool onMenu() const;
    bool menuSettled();
    bool handleMenuDialog();
    bool stepChallengeRoute();
    bool stepSlots();
    bool leaveStrayGame();
    bool tap(scene::Node* node);
    void readSlots();
    void say(const std::string& line) const;

    scene::Automation& ui_;
    Options options_;
    board::BoardPlayer board_;
    Route route_ = Route::None;
    bool challengeDone_ = false;
    bool inRound_ = false;
    bool settled_ = false;
    bool done_ = false;
    int sent_ = 0;
    int accepted_ = 0;
    int roundsStarted_ = 0;
    int wagerTaps_ = 0;
    int routeTries_ = 0;
    double menuSince_ = -1;
    const void* menuSeen_ = nullptr;
    double nextAction_ = 0;
    double routeSince_ = 0;
    double waitingSince_ = -1;
    double lookedAt_ = 0;
    double lookedAgainAt_ = 0;
    std::string dialogSeen_;
    double dialogSince_ = 0;
    std::vector<std::string> labels_;
    std::string refusal_;
    std::string lastTapError_;
    std::string failure_;
};

}  // namespace zorvex::home
