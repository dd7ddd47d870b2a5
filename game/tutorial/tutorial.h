#pragma once
// The first game on a device: a scripted round played on the device (no server game) on a
// prepared board, with a window of explanations that walks the player through spinning,
// placing, hints, undos, the daily jackpot, bonus zones, payment details and help. Its end
// (played through or skipped) writes the preference "tutorial" and loads the game screen afresh
// for a real round. The same window shows the two information pages (bonus zones, jackpot).
//
// Layout (node "Tutorial" on the game screen): "Backdrop" (the dimming image), "Window" (with
// "Title", "Separator", "Content/Message", "Close", "Button/Label", "Continue/Label") and
// "Highlight" (a TutorialHighlight). Controls the tutorial points at are raised above the
// backdrop: they get a sorting canvas of their own while raised.
#include <array>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game/tutorial/tutorial_draw.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::tutorial {

// A ring marker over a control: Show(x, y) places it at x × width and y × height of its parent.
class TutorialHighlight : public scene::Behaviour {
public:
    static inline TutorialHighlight* instance = nullptr;
    void Show(float x, float y);
    void Hide();
    bool shown() const;
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    float t_ = 0;
};

class Tutorial : public scene::Behaviour {
public:
    // The steps, each named by its text; the short ones are silent waiting steps.
    static constexpr const char* TUTORIAL1_1 = "Press the <b>SPIN</b> button\nto begin";
    static constexpr const char* TUTORIAL2_BUTTON_NEXT =
        "Every time you press\nthe <b>SPIN</b> button,\na random tile will be\ngenerated with a number\nbetween 1 and 1000.";
    static constexpr const char* TUTORIAL2_1_SELECT_TO_CONTINUE =
        "Press one of the white\nhighlighted squares to\nplace this tile.\n\nRemember, they must be\nplaced in ascending\nnumerical order.";
    static constexpr const char* TUTORIAL3_SELECT_WILL_ENABLE_SPIN =
        "Tap any other highlighted\nspace if you want to\nmove the tile.\n\nOnce you're happy, press\nthe <b>SPIN</b> button to\ncontinue.";
    static constexpr const char* TUTORIAL4_1 =
        "You can turn on <b>Hints</b> to\nshow dynamic suggestions\nin the empty spaces to help\nyou decide if you want.";
    static constexpr const char* TUTORIAL4_2_SELECT_WILL_ENABLE_SPIN =
        "You can turn off the\nHints (and Highlights) in the\nSettings Menu at any time.\n\nAlso try <b>Static Hints</b>\nif you like!";
    static constexpr const char* TUTORIAL4_3 = "4_3";
    static constexpr const char* TUTORIAL_5_1 =
        "Continue playing the round\nuntil either you fill the\nwhole board and score a 33\nor until there is no place to\nput the "
        "next tile and this\nround is over...\nunless you use an <b>UNDO</b>.";
    static constexpr const char* TUTORIAL_5_2 = "5_2";
    static constexpr const char* TUTORIAL_6_1 =
        "You will be prompted to\nuse or earn an <b>UNDO</b> if you\nwould like to undo the last\nmove and spin again to try\nto keep the "
        "round going.";
    static constexpr const char* TUTORIAL_6_2 =
        "You can use up to\n3 UNDOs in a round by\nspending your UNDO Coins.\n\nYou can buy\nUNDO Coins in the app.";
    static constexpr const char* TUTORIAL_6_3 = "6_3";
    static constexpr const char* TUTORIAL8_1 =
        "Your score accumulates\nthroughout the day.\n\nThe player with the highest\ncumulative score at the end\nof the Day wins "
        "the\n<color=#e70><b>Daily Cash Jackpot.</b></color>";
    static constexpr const char* TUTORIAL_8_2 = "8_2";
    static constexpr const char* TUTORIAL8_5 =
        "Your score accumulates\nthroughout the day. The player \nwith the highest cumulative score\nat the end of the Day wins \nthe "
        "<color=#e70><b>Daily Cash Jackpot!.</b></color>\n<size=30%> </size>\n\nIf you achieve a score of 33 \nin the game without using "
        "\nany Undos or Speed Play, \nyou\u2019ll instantly win the \n<color=#e70><b>Instant 33 Jackpot.</b></color> The prize \namount "
        "varies and is advertised \non the app\u2019s Home Page \nand website.";
    static constexpr const char* TUTORIAL9_1 =
        "Reaching <color=#e70><b>Bonus Zones</b></color>\nwill earn you bonuses!\n\nSee the Home Tab for details on each Bonus Zone.";
    static constexpr const char* TUTORIAL9_3 = "9_3";
    static const std::string TUTORIAL9_5;  // the bonus zone page, built from its seven lines
    static constexpr const char* TUTORIAL11_2 =
        "Remember to tell us how\nto pay you if you win!\n\nEnter your information\nin the winnings section on\nyour Account Page.";
    static constexpr const char* TUTORIAL13_1 =
        "For more information\nand complete game rules,\nclick the question mark\nbutton.";
    static constexpr const char* TUTORIAL13_2 = "13_2";
    static constexpr const char* TUTORIAL14 = "Have fun and good luck!!";

    static constexpr const char* WELCOME_TITLE = "Welcome to Zorvex!";
    static constexpr const char* GAME_OVER_TITLE = "Game Over?";
    static constexpr const char* NEXT_LABEL = "<style=\"BlueTitle\">Next</style>";
    static constexpr const char* CLOSE_LABEL = "<style=\"BlueTitle\">Close</style>";
    static constexpr const char* TAP_TO_CONTINUE = "Tap to Continue";
    static constexpr const char* TAP_TO_CLOSE = "Tap to Close";
    static constexpr const char* BONUS_INFO = "BonusInfo";
    static constexpr const char* JACKPOT_INFO = "JackpotInfo";
    static constexpr const char* SKIP_TITLE = "Skip Tutorial";
    static constexpr const char* SKIP_MESSAGE = "Are you sure you want\nto exit the tutorial?";
    static constexpr int DONE_INDEX = 30;  // Index() once the tutorial is done
    static constexpr double TAP_DELAY = 0.5;

    static constexpr scene::BoundChild kBackdrop{"Backdrop", "Image"};
    static constexpr scene::BoundChild kWindow{"Window"};
    static constexpr scene::BoundChild kTitle{"Window/Title", "Text"};
    static constexpr scene::BoundChild kSeparator{"Window/Separator"};
    static constexpr scene::BoundChild kContent{"Window/Content"};
    static constexpr scene::BoundChild kMessage{"Window/Content/Message", "Text"};
    static constexpr scene::BoundChild kClose{"Window/Close", "Button"};
    static constexpr scene::BoundChild kButton{"Window/Button", "Button"};
    static constexpr scene::BoundChild kButtonText{"Window/Button/Label", "Text"};
    static constexpr scene::BoundChild kContinue{"Window/Continue"};
    static constexpr scene::BoundChild kContinueLabel{"Window/Continue/Label", "Text"};
    static constexpr scene::BoundChild kHighlight{"Highlight"};
    static constexpr std::array kBoundChildren{kBackdrop, kWindow, kTitle,    kSeparator,     kContent,  kMessage,
                                               kClose,    kButton, kButtonText, kContinue, kContinueLabel, kHighlight};

    static inline Tutorial* instance = nullptr;
    // True when the tutorial round starts, false when it ends.
    static inline Event<bool> OnTutorial;

    // --- what other screens ask ---
    // The tutorial round is being played (an information page alone does not count).
    static bool IsActive();
    // DONE_INDEX once the preference "tutorial" exists, otherwise the current step's number.
    static int Index();
    static int IndexOf(std::string_view text);
    static std::deque<int>& Sequence();
    std::string GetID() const;
    // The board may show the legal range (the step that asks to place the tile is reached).
    static bool RangeShown();
    // The preference "tutorial" is written.
    static bool Done();

    // --- the board's calls ---
    static void Start();
    static void OnSpin();
    static void OnSpinEnd();
    // The next number of the tutorial round for this board.
    static LocalNumber NextNumber(const rules::Board& board);
    // Slots 11 and 33 of the prepared board.
    static void PrepareBoard(rules::Board& board);

    // --- the window ---
    void PlayNextTutorial(bool delayed);
    void NextButton(bool delayed);
    void CloseButton();
    void closeTutorial();
    void ShowTutorial(float verticalPosition, const std::string& msg, float messageHeight, bool instant,
                      std::function<void()> closeAction, const std::string& titleTxt, bool showClose, bool closeWindow);
    static void ShowBonusZoneInfo();
    static void ShowJackpotInfo();
    void enableBlockRange();
    void disableOverride();

    // --- state (read by tests and tools) ---
    bool mainMenu = false;
    float windowScale = 1;  // the window's size on the screen (its own units are larger)
    std::string currText;
    std::deque<int> sequence;
    double timer = 0;
    bool closing = false;
    bool infoMode = false;
    bool restoreStates = false, suggestionEnabled = false, suggestionSimple = false, highlightsEnabled = false;
    float targetPosY = 0;
    std::function<void()> closeAction;
    bool closeWindow = false;
    bool windowShown() const;
    bool continueShown() const;
    bool buttonEnabled() const;

    void configure(const json& values) override;
    void awake() override;
    void update() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    static void showInfo(const char* page);
    void beginRound();
    Routine firstStep();
    Routine openUndoLesson();
    void advance();
    void finishInfo();
    // The end work: the settings back, the preference written; `leaving`: the screen is being
    // destroyed, its views are not touched.
    void end(bool loadGame, bool leaving = false);
    void hideAll();
    void hideForPanel();
    void setButtonEnabled(bool on);
    void setContinue(bool on);
    void raise(scene::Node* n);
    void lower(scene::Node* n);
    void lowerSlots();
    void applyRaised();
    scene::Node* boardPart(std::string_view path) const;
    void pointAt(scene::Node* target);
    void keepClearOf(scene::Node* target);
    void subscribeBoard();
    void panelClosed();

    scene::Node* window_ = nullptr;
    scene::Node* baseImage_ = nullptr;
    scene::Text* titleLabel_ = nullptr;
    scene::Node* titleSeparator_ = nullptr;
    scene::Node* content_ = nullptr;
    scene::Text* message_ = nullptr;
    scene::Node* closeButton_ = nullptr;
    scene::Node* button_ = nullptr;
    scene::Text* buttonText_ = nullptr;
    scene::Node* continueObj_ = nullptr;
    scene::Text* continueLabel_ = nullptr;
    scene::Canvas* windowCanvas_ = nullptr;
    TutorialHighlight* tutorialHighlight_ = nullptr;
    std::vector<scene::Node*> raised_;
    bool running_ = false;
    bool rangeShown_ = false;
    bool dialogUp_ = false;
    bool skipQueued_ = false;
    bool panelOpen_ = false;  // the settings panel or the help dialog was opened
    double panelGoneSince_ = -1;
    bool resumeWindow_ = false, resumeContinue_ = false;  // the step shown when a panel opened
    bool undoChosen_ = false;
    double dialogGoneSince_ = -1;
    float tween_ = 1;  // the window's scale-in, 0 to 1
    std::mt19937 rng_;
    EventTokens boardEvents_;
    EventTokens events_;
};

}  // namespace zorvex::tutorial
