#pragma once
// A scripted player for the demo round: it looks at the screen and taps like a person does,
// through the automation API only. It spins, puts each number in the middle of the glowing
// (legal) slots, takes an undo when one is offered, confirms the sign-up code that arrives as
// a message, retries after an error, and plays a given number of rounds. The game, the
// headless player and the end-to-end tests all use it.
//
//   DemoPlayer player(app.automation(), {.rounds = 1, .print = [](auto& line) { puts(line.c_str()); }});
//   while (!player.done()) { player.step(); app.automation().frame(); }
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/scene/automation.h"

namespace zorvex {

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

class DemoPlayer {
public:
    struct Options {
        int rounds = 1;
        double thinkSeconds = 0.3;  // game time between two taps
        int maxErrors = 12;         // error dialogs tolerated before giving up
        std::function<void(const std::string&)> print;
    };
    struct RoundResult {
        int score = 0;        // filled slots
        bool won = false;
        int undosUsed = 0;
        std::string summary;  // the result dialog's message
    };

    DemoPlayer(scene::Automation& ui, Options options);

    // Looks at the screen and makes at most one tap. Call once per frame.
    void step();
    bool done() const { return done_ || failed(); }
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    const std::vector<RoundResult>& results() const { return results_; }
    int moves() const { return moves_; }
    bool signedUp() const { return signedUp_; }
    // The board as a compact row: numbers in slot order, "." for an empty slot.
    std::string boardRow() const;
    int filledSlots() const;
    // The slot a number goes to: the middle one of the legal slots (indexes ascending).
    static int ChooseSlot(const std::vector<int>& legalSlots);

private:
    bool tapNode(scene::Node& node);
    void handleDialog(const VisibleDialog& dialog);
    std::vector<int> legalSlots() const;
    void say(const std::string& line) const;

    scene::Automation& ui_;
    Options options_;
    double nextAction_ = 0;
    std::string dialogSeen_;  // the dialog being read, and since when
    double dialogSince_ = 0;
    int moves_ = 0;
    int undosThisRound_ = 0;
    int errors_ = 0;
    bool signedUp_ = false;
    bool done_ = false;
    std::string failure_;
    std::vector<RoundResult> results_;
};

}  // namespace zorvex
