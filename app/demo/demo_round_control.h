#pragma once
// The demo round screen (assets/layouts/demo_round.json): a playable round against the game
// server while the real board, menu and start-up screens are being built. It signs the player
// in (a phone sign-up with the code that arrives as a message, or the stored key), then plays
// rounds: spin for a number, tap a glowing slot, spin again; the server decides every number
// and outcome, the shared board rules decide which slots are legal.
//
// Parts, by name below "DemoRoundCanvas": "Header/Name", "Header/Today", "Header/Undos/Count",
// "Board/Slots/1" ... "Board/Slots/33" (each with "Number", "Value", "Face", "Highlight"),
// "Play/Tile/Value", "Play/Spin", "Hint".
//
// This is the demo screen only; the game's board controller replaces it.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "app/dialogs/popup_window_control.h"
#include "game/rules/board_rules.h"
#include "net/exchanges/number_exchange.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"
#include "platform/scene/tween.h"

namespace zorvex {

struct ConnectionResponse;

class DemoRoundControl : public scene::Behaviour {
public:
    static constexpr int SLOTS = rules::SLOT_COUNT;
    static constexpr const char* SCENE = "demo_round";

    enum class Phase {
        SigningIn,   // getting or checking the account
        Ready,       // no round yet: spin starts one
        Waiting,     // a request is out
        Place,       // a number waits for a slot
        Placed,      // the number is in a slot (it can still move): spin for the next one
        Respin,      // the last number was discarded (undo, or it fit nowhere in a speed play)
        Deciding,    // a dialog decides how the round goes on
        Over,        // the round ended; "Play again" starts the next
    };

    // The children the screen binds, by path below its node.
    static constexpr scene::BoundChild kName{"Header/Name", "Text"};
    static constexpr scene::BoundChild kToday{"Header/Today", "Text"};
    static constexpr scene::BoundChild kUndos{"Header/Undos/Count", "Text"};
    static constexpr scene::BoundChild kTile{"Play/Tile", "Tween"};
    static constexpr scene::BoundChild kTileValue{"Play/Tile/Value", "Text"};
    static constexpr scene::BoundChild kSpin{"Play/Spin", "Button"};
    static constexpr scene::BoundChild kSpinLabel{"Play/Spin/Label", "Text"};
    static constexpr scene::BoundChild kHint{"Hint", "Text"};
    static constexpr scene::BoundChild kSlots{"Board/Slots"};
    static constexpr scene::BoundChild kSlot{"Board/Slots/Slot", "Button"};  // the template of the 33
    static constexpr scene::BoundChild kSlotFace{"Board/Slots/Slot/Face", "Image"};
    static constexpr scene::BoundChild kSlotNumber{"Board/Slots/Slot/Number", "Text"};
    static constexpr scene::BoundChild kSlotValue{"Board/Slots/Slot/Value", "Text"};
    static constexpr scene::BoundChild kSlotHighlight{"Board/Slots/Slot/Highlight"};
    static constexpr scene::BoundChild kTrack{"Board/Track"};
    static constexpr std::array kBoundChildren{kName,  kToday,    kUndos,      kTile,       kTileValue,     kSpin,  kSpinLabel, kHint,
                                               kSlots, kSlot,     kSlotFace,   kSlotNumber, kSlotValue, kSlotHighlight, kTrack};

    static DemoRoundControl* instance;
    // The board's score (filled slots), 0 without a screen.
    static int Score();
    static void registerType();

    Phase phase() const { return phase_; }
    const rules::Board& board() const { return board_; }
    int currentNumber() const { return currentNumber_; }
    int rounds() const { return rounds_; }

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // What the buttons do (public so a test can press them without the pointer).
    void OnSpin();
    void OnSlot(int index);

private:
    struct SlotView {
        scene::Node* node = nullptr;
        scene::Image* face = nullptr;
        scene::Text* number = nullptr;
        scene::Text* value = nullptr;
        scene::Node* valueNode = nullptr;
        scene::Node* highlight = nullptr;
    };

    void buildBoard();
    void refresh();
    void setPhase(Phase phase, const std::string& hint);
    void setHint(const std::string& text);
    void showHeader();

    // Sign-in.
    void signIn();
    void signUp();
    void askForCode();
    void confirmCode(const std::string& code);
    void loadUser();

    // A round.
    void startRound();
    void requestNext(std::optional<int> tile);
    void settle(const NumberAnswer& answer);
    void offerUndo(const NumberAnswer& answer);
    void useUndo(const NumberAnswer& answer);
    void roundOver(const NumberAnswer& answer, const std::string& why);
    void won();
    void playAgain();
    void resetBoard();
    void showError(const ConnectionResponse& response, const std::string& fallback, std::function<void()> retry);
    // Runs a retry after a failure, later each time the failure repeats (at once, then 1 s,
    // 2 s, 4 s ... up to 30 s), so a server that keeps failing is not asked in a loop; an
    // answer that is read starts the count again.
    void retryLater(std::function<void()> retry);
    void answered() { failures_ = 0; }

    // The legal empty slots for the current number, the placed tile lifted off.
    rules::Board boardWithoutTile() const;

    // A dialog button's action, which does nothing once this screen is gone (the screen's
    // requests need no such wrapper: they run on its own routines and stop with it).
    std::function<void()> onScreen(std::function<void()> action);
    // A dialog the round cannot go on without. Its buttons' actions are wrapped so that they
    // settle it; when it is closed some other way (the back key), `dismissed` runs instead.
    std::function<void()> choice(std::function<void()> action);
    void awaitChoice(DialogHandle handle, std::function<void()> dismissed);

    Phase phase_ = Phase::SigningIn;
    rules::Board board_{};
    int currentNumber_ = 0;
    int lastBox_ = -1;
    int lostBefore_ = -1, lostAfter_ = -1;
    int rounds_ = 0;
    int failures_ = 0;  // failures in a row
    int todayScore_ = 0, todayRank_ = 0;
    std::string phone_;
    std::array<SlotView, SLOTS> slots_{};
    scene::Text* name_ = nullptr;
    scene::Text* today_ = nullptr;
    scene::Text* undos_ = nullptr;
    scene::Text* tileValue_ = nullptr;
    scene::Tween* tileTween_ = nullptr;
    scene::Text* spinLabel_ = nullptr;
    scene::Button* spin_ = nullptr;
    scene::Text* hint_ = nullptr;
    DialogHandle choiceDialog_;
    std::function<void()> dismissed_;
    EventTokens events_;
};

}  // namespace zorvex
