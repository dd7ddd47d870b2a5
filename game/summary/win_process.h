#pragma once
// The win block: the celebration of a full board and the win claim page. A press opens the
// claim page in the in-app browser; when the browser closes, the closing action (the summary)
// runs once and the block hides. A message from the page closes the browser and forgets the
// stored "game_id".
#include <functional>
#include <string>

#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

// How the claim page is opened: the in-app browser facility plugs in here. `closed` runs when
// the browser closes, `message` with each message the page sends. Without a browser the page
// cannot be shown: the block then goes straight on to its closing action.
struct ClaimBrowser {
    std::function<void(const std::string& url, std::function<void()> closed, std::function<void(const std::string&)> message)> open;
    std::function<void()> close;
    std::function<void()> clearCache;
    static ClaimBrowser& current();
};

class WinProcess : public scene::Behaviour {
public:
    static WinProcess* instance;
    static void SetCallback(std::function<void()> callback);
    // The claim page's address for the running game: base + "user/?key=" + key + "&action=
    // payment_update&type=win&game_id=" + id. For logs, MaskKey hides the key.
    static std::string ClaimAddress();
    static std::string MaskKey(const std::string& address);

    void awake() override;
    void onEnable() override;
    void update() override;
    void onDestroy() override;
    void OpenClaimPage();

private:
    void closed();
    std::function<void()> callback_;
    bool opened_ = false;
    double shownAt_ = 0;
};

}  // namespace zorvex::board
