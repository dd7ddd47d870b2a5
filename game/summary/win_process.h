#pragma once
// The win block: the celebration of a full board and the win claim page. A press opens the
// claim page in the in-app browser; when the browser closes, the closing action (the summary)
// runs once and the block hides. A message from the page closes the browser and forgets the
// stored "game_id". When the page sent a payment method the game keeps, the block stays a few
// seconds longer (or until a tap) so the winner reads "Pay me via ..." before the summary.
#include <functional>
#include <string>

#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class WinProcess : public scene::Behaviour {
public:
    static WinProcess* instance;
    static void SetCallback(std::function<void()> callback);
    // The claim page's address for the running game, and the same with the key masked (what a
    // log line may show).
    static std::string ClaimAddress();
    static std::string MaskKey(const std::string& address);
    // The claim page was opened and the browser has not closed yet.
    static bool PageOpen();
    // How long the chosen payment method stays in view after the page closed.
    static constexpr double kChoiceSeconds = 3.0;

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    void onDestroy() override;
    void OpenClaimPage();

private:
    void closed();
    void finish();
    std::function<void()> callback_;
    bool opened_ = false;
    bool methodChosen_ = false;  // the page sent a payment method the game keeps
    double shownAt_ = 0;
    double hideAt_ = -1;  // while the chosen method stays in view
    EventTokens browserEvents_;
};

}  // namespace zorvex::board
