#pragma once
// The challenge set-up: the dialog in which the player chooses a wager in undos against another
// player and sends the request. A wager is never above the player's undos (the buttons stop
// there, and the request is refused before it goes out). Without undos the dialog offers the
// undo shop instead. A request the server accepts shows at once as a "Requested" slot.
// Lives beside the challenge row (on "Prefabs/ChallengeSlots"); while it exists, the top panel's
// and the search's challenge buttons open it.
#include <memory>
#include <string>

#include "net/records/user_info.h"
#include "platform/scene/behaviour.h"

namespace zorvex::home {

class ChallengeControl : public scene::Behaviour {
public:
    static constexpr const char* kNoUndos = "You don't have <b>Undos</b>.\nEarn more to challenge this user";
    static constexpr const char* kGetUndos = "Get Undos";
    static constexpr const char* kRemain = "\n\nRemain Undos: ";
    static constexpr const char* kTooHigh = "Your wager is more than the Undos you have.";
    static void registerType();

    static inline ChallengeControl* instance = nullptr;

    int wagerAmount = 1;
    UserInfo opponentInfo;

    static void ChallengeUser(const UserInfo& user);
    // The wager buttons and the request, as the dialog's buttons call them.
    void WagerUp();
    void WagerDown();
    // Sends the request with the current wager; false (and nothing sent) when the player's undos
    // do not cover it.
    bool SendRequest();

    void awake() override;
    void onDestroy() override;

private:
    void openSetup();
    void refreshWager();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace zorvex::home
