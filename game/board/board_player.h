#pragma once
// A scripted player for the game screen: it looks at the screen and taps like a person does,
// through the automation API only. It spins, puts each number in the middle of its legal slots
// (it knows the rule: ascending from slot 1 to slot 33), can take a tile back and place it
// again, declines or takes the undo offer, reads the summary and continues, claims a win,
// confirms the sign-up code that arrives as a message and retries after an error. The game,
// the headless player and the end-to-end tests all use it.
//
//   BoardPlayer player(app.automation(), {.rounds = 1, .print = [](auto& line) { puts(line.c_str()); }});
//   while (!player.done()) { player.step(); app.automation().frame(); }
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/startup/startup_player.h"
#include "game/rules/board_rules.h"
#include "platform/scene/automation.h"

namespace zorvex::board {

// The dialog on top, as a person sees it.
struct VisibleDialog {
    std::string title;
    std::string message;  // without markup
    struct ButtonView {
        std::string label;
        scene::Node* node = nullptr;
    };
    std::vector<ButtonView> buttons;
};
// The topmost visible dialog, or nullopt when none is open.
std::optional<VisibleDialog> TopDialog();

// Where the game screen's parts are, for the player and the tests.
namespace paths {
inline constexpr const char* ROOT = "GameCanvas/Gameplay";
std::string Slot(int index);  // index 0..32
inline constexpr const char* SPIN = "GameCanvas/Gameplay/SpinButton/ButtonSurface";
inline constexpr const char* SPIN_LABEL = "GameCanvas/Gameplay/SpinButton/ButtonSurface/Label";
inline constexpr const char* TILE_VALUE = "GameCanvas/Gameplay/BigBlock/Frame/Center/Value";
inline constexpr const char* TILE_SLOT = "GameCanvas/Gameplay/BigBlock/Frame/Center/Number";
inline constexpr const char* SUMMARY = "GameCanvas/Gameplay/Summary";
inline constexpr const char* SUMMARY_RANKING = "GameCanvas/Gameplay/Summary/Panel/Ranking";
inline constexpr const char* CONTINUE = "GameCanvas/Gameplay/Summary/Panel/Continue";
inline constexpr const char* WIN = "GameCanvas/Gameplay/WinBlock";
inline constexpr const char* HOME = "GameCanvas/Gameplay/Header/HomeButton";
inline constexpr const char* HINTS = "GameCanvas/Gameplay/Playing/Buttons/Hints";
inline constexpr const char* HIGHLIGHTS = "GameCanvas/Gameplay/Playing/Buttons/Highlights";
inline constexpr const char* MENU_PLAY = "MenuCanvas/Menu/Home/Play";
inline constexpr const char* TUTORIAL = "GameCanvas/Gameplay/Tutorial";
inline constexpr const char* TUTORIAL_WINDOW = "GameCanvas/Gameplay/Tutorial/Window";
inline constexpr const char* TUTORIAL_MESSAGE = "GameCanvas/Gameplay/Tutorial/Window/Content/Message";
inline constexpr const char* TUTORIAL_BUTTON = "GameCanvas/Gameplay/Tutorial/Window/Button";
inline constexpr const char* TUTORIAL_CLOSE = "GameCanvas/Gameplay/Tutorial/Window/Close";
inline constexpr const char* TUTORIAL_CONTINUE = "GameCanvas/Gameplay/Tutorial/Window/Continue";
inline constexpr const char* SETTINGS = "GameCanvas/Gameplay/Header/SettingsButton";
inline constexpr const char* HELP = "GameCanvas/Gameplay/Playing/Buttons/Help";
inline constexpr const char* UNDO_USED = "GameCanvas/Gameplay/Undo/Used";  // + "/1" .. "/3"
inline constexpr const char* UNDO_ARROWS = "GameCanvas/Gameplay/Undo/Arrows";
inline constexpr const char* SHOP = "GameCanvas/Gameplay/UndoShop";
inline constexpr const char* SHOP_ENTRY = "GameCanvas/Gameplay/UndoShop/Panel/List/";  // + "1", "2", ...
inline constexpr const char* SHOP_CLOSE = "GameCanvas/Gameplay/UndoShop/Panel/Close";
inline constexpr const char* UNDO_BUTTON = "GameCanvas/Gameplay/Header/Undos";
inline constexpr const char* AD_CLOSE = "AdOverlay/Panel/Close";
}  // namespace paths

class BoardPlayer {
public:
    // How the player answers a number that fits nowhere: decline the undo, pay with coins, pay
    // with coins and buy a pack in the shop when they run short, or watch an advertisement.
    enum class Rescue { None, Coins, Shop, Video };
    // "none", "coins", "shop", "video"; nullopt for anything else.
    static std::optional<Rescue> ParseRescue(const std::string& name);

    struct Options {
        int rounds = 1;
        double thinkSeconds = 0.3;  // game time between two taps
        int maxErrors = 12;         // error dialogs tolerated before giving up
        bool takeBack = false;      // the first tile of each round is taken back and placed again
        bool takeUndo = true;       // take an undo when one is offered (else decline it)
        // How a new player signs in on the start screen.
        startup::StartupPlayer::Route signIn = startup::StartupPlayer::Route::Phone;
        Rescue rescue = Rescue::Coins;  // how an undo is taken
        int shopEntry = 1;          // the shop entry bought (1: the first, the smallest pack)
        // Begin a speed play when offered (else save it for later, or skip it). Off by default:
        // against a server on the wall clock, headless play (on faster game time) would spin
        // through a whole window in a moment.
        bool beginSpeedPlay = false;
        bool skipTutorial = true;   // the first game's tutorial is skipped with the back key
        std::function<void(const std::string&)> print;
    };
    struct RoundResult {
        int score = 0;  // filled slots
        bool won = false;
        int undosUsed = 0;
        std::string summary;  // what the summary said
        int todayTotal = -1;  // the summary's day total (-1: not shown)
    };

    BoardPlayer(scene::Automation& ui, Options options);

    // Looks at the screen and makes at most one tap. Call once per frame.
    void step();
    bool done() const { return done_ || failed(); }
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    const std::vector<RoundResult>& results() const { return results_; }
    int moves() const { return moves_; }
    int takeBacks() const { return takeBacks_; }
    int purchasesStarted() const { return purchasesStarted_; }
    int videosStarted() const { return videosStarted_; }
    int speedPlays() const { return speedPlays_; }  // speed plays begun
    bool signedUp() const { return signedUp_ || startup_.signedUp(); }
    // The board as the screen shows it: numbers in slot order, -1 for an empty slot.
    rules::Board board() const;
    // The board as a compact row: numbers in slot order, "." for an empty slot.
    std::string boardRow() const;
    int filledSlots() const;
    // The number waiting to be placed, 0 when none.
    int waitingNumber() const;
    // The slot a number goes to: the middle one of the legal slots (indexes ascending).
    static int ChooseSlot(const std::vector<int>& legalSlots);

private:
    bool tapNode(scene::Node& node);
    void handleDialog(const VisibleDialog& dialog);
    bool handleShop();
    void declineOffer(const std::string& why);
    void readSummary();
    void say(const std::string& line) const;

    scene::Automation& ui_;
    Options options_;
    double nextAction_ = 0;
    std::string dialogSeen_;
    double dialogSince_ = 0;
    int moves_ = 0;
    int takeBacks_ = 0;
    int speedPlays_ = 0;
    int undosThisRound_ = 0;
    int rescueFailures_ = 0;  // rescues that came back to the offer this round
    int purchasesStarted_ = 0;
    int videosStarted_ = 0;
    double shopSince_ = -1;
    int errors_ = 0;
    int takeBackSlot_ = -1;   // the slot of a tile placed to be taken back
    bool tookBackThisRound_ = false;
    bool signedUp_ = false;
    bool done_ = false;
    startup::StartupPlayer startup_{ui_, options_.print, options_.signIn};
    bool summaryRead_ = false;
    double winSeenAt_ = -1;
    std::string failure_;
    std::vector<RoundResult> results_;
};

}  // namespace zorvex::board
