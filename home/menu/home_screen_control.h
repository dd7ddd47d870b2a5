#pragma once
// The home page of the menu: the day's two jackpot amounts (rewritten every 11 s with a replay of
// their entrance), the play button, the help overlays (the help carousel, opened at its
// challenge or leaderboard pages) and the way to the profile.
//
// Parts: "Jackpot" with "Daily/Value" and "Instant/Value", optional "Jackpot/Yours" and
// "Jackpot/Max", "Play", optional "HelpChallenges", "HelpLeaderboard", "Profile", "JackpotInfo"
// buttons, "TutorialOverlay" and "SlotsOffset" (the challenge row's place on the page: the row
// comes back to it whenever the page shows).
#include <array>
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::home {

class HomeScreenControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kJackpot{"Jackpot"};
    static constexpr scene::BoundChild kDaily{"Jackpot/Daily/Value", "Text"};
    static constexpr scene::BoundChild kInstant{"Jackpot/Instant/Value", "Text"};
    static constexpr scene::BoundChild kYours{"Jackpot/Yours", "Text", true};
    static constexpr scene::BoundChild kMax{"Jackpot/Max", "Text", true};
    static constexpr scene::BoundChild kPlay{"Play", "Button"};
    static constexpr scene::BoundChild kHelpChallenges{"HelpChallenges", "Button", true};
    static constexpr scene::BoundChild kHelpLeaderboard{"HelpLeaderboard", "Button", true};
    static constexpr scene::BoundChild kProfile{"Profile", "Button", true};
    static constexpr scene::BoundChild kJackpotInfo{"JackpotInfo", "Button", true};
    static constexpr scene::BoundChild kTutorialOverlay{"TutorialOverlay", {}, true};
    // Where the challenge row sits on this page, between the bonus zones and the leaderboard.
    static constexpr scene::BoundChild kSlotsOffset{"SlotsOffset", {}, true};
    static constexpr std::array kBoundChildren{kJackpot,         kDaily,   kInstant,     kYours,
                                               kMax,             kPlay,    kHelpChallenges, kHelpLeaderboard,
                                               kProfile,         kJackpotInfo, kTutorialOverlay, kSlotsOffset};
    static HomeScreenControl* instance;

    scene::Node* jackpotContent = nullptr;
    scene::Text* yourJackpot = nullptr;
    scene::Text* jackpotMax = nullptr;
    scene::Text* dailyJackpotValue = nullptr;
    scene::Text* instantJackpotValue = nullptr;
    scene::Node* playButton = nullptr;
    scene::Node* tutorialOverlay = nullptr;
    scene::Node* helpChallenges = nullptr;
    scene::Node* helpLeaderboard = nullptr;
    scene::Node* slotsOffset = nullptr;
    double timer = 0;

    static void Show();
    static void Hide();
    static void HidePlayButton();
    static bool IsOnboardVisible();

    void PlayButton();
    void HelpChallenges();
    void HelpLeaderboard();
    void OnProfileButton();
    void OnShowJackpotInfo();
    void onTutorial(bool state);

    void awake() override;
    void start() override;
    void onEnable() override;
    void update() override;
    void onDestroy() override;

private:
    // Writes the jackpot labels; false while the feed has no prizes.
    bool writeJackpots();
    scene::Node* help(scene::Node*& kept);
    EventTokens events_;
};

}  // namespace zorvex::home
