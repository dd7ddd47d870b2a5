#pragma once
// Every way out of a number that fits nowhere: the undo offer and its dialogs, applying an
// undo (the server's "undo"), the undo shop, an advertisement that pays for a free undo, and
// the invitation that earns undos for contacts. One control lives on the game screen next to
// the board ("Gameplay/Undo": the rewind arrows and the three undo-used icons); the board
// calls the static hooks and does without them when the control is missing.
//
// Every rescue ends: a refused undo, an advertisement that never shows or never closes, a
// purchase the store never answers and a dialog closed with the back key all lead back to the
// offer or end the round. Repeated presses while an undo, an advertisement or a purchase is
// out are ignored.
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "app/dialogs/popup_window_control.h"
#include "net/connection/connection_response.h"
#include "platform/event.h"
#include "platform/routine.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class UndoControl : public scene::Behaviour {
public:
    using Callback = std::function<void(bool applied)>;

    static constexpr int MAX_UNDOS = 3;
    // How long an advertisement may take to report before the offer comes back, and how long
    // the store may take to answer a purchase before the shop gives up waiting.
    static constexpr double AD_WAIT_SECONDS = 90.0;
    static constexpr double PURCHASE_WAIT_SECONDS = 120.0;
    static constexpr const char* READ_CONTACTS = "android.permission.READ_CONTACTS";
    static constexpr const char* MSG_NO_ADVERT = "No video is available right now.\nPlease try again later.";
    static constexpr const char* MSG_NO_CONTACTS = "Inviting contacts is not available yet.\nPlease try again later.";

    static constexpr scene::BoundChild kArrows{"Arrows"};
    static constexpr scene::BoundChild kUsed1{"Used/1", "Image"};
    static constexpr scene::BoundChild kUsed2{"Used/2", "Image"};
    static constexpr scene::BoundChild kUsed3{"Used/3", "Image"};
    static constexpr std::array kBoundChildren{kArrows, kUsed1, kUsed2, kUsed3};

    static UndoControl* instance;

    // --- hooks for the board (nothing without a control) ---
    // The board has been in NoMoves for a moment: the undo offer, or its lesson first. False
    // without a control (the board then ends the round itself).
    static bool OfferOnNoMoves();
    // The board's undo button.
    static void OnBoardUndoButton();
    // A new round: no undo-used icons, no rewind.
    static void ResetRound();

    // --- the undo offer ---
    void OpenUndo();
    void OpenUndo(bool forceToOpen);
    void ShowUndoTutorial();
    static void UseUndoAlert(bool forceToUse, Callback callback);
    static void UseUndoAlertForced(Callback callback) { UseUndoAlert(true, std::move(callback)); }
    void useUndoAlert(bool forceToUse, Callback callback);
    // The text and the picture of the undo alert after `used` undos this round.
    static std::string AlertText(int used);
    static std::string AlertPicture(int used);
    // "Undo Now (1 Undo Coin)", "Undo Now (2 Undo Coins)".
    static std::string UndoNowLabel(int required);

    // --- applying an undo ---
    void useUndo(Callback callback);
    Routine processUndo(ConnectionResponse response, Callback callback);
    static void PlayUndoSound();

    // --- earning one ---
    void showVideoAndUseUndo(Callback callback);
    static void ShowPurchaseUndoWindow(Callback callback);

    // --- undos for invitations ---
    void ShowInvite();
    void undoInviteProceed() { undoInviteProceed(true); }
    void undoInviteProceed(bool playSound);
    void undoInviteRefused();
    void sendContacts(std::string contactsData);
    void openSettings();
    // "Success!\n You've earned 2 undos!"
    static std::string EarnedMessage(int undos);

    // The undo alert's counter animation starts again from 0.
    static void OnUndoButton();

    // What tests and the scripted player read.
    int usedIconsShown() const;
    bool arrowsShown() const { return arrows_ && arrows_->activeSelf(); }
    bool busy() const { return undoRunning_ || advertRunning_ || shopOpen_; }
    bool permissionRequested() const { return requested; }

    bool requested = false;  // a contacts permission request is pending

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    // The offer (or a dialog on its way) waits for the player's answer.
    void expectAnswer(DialogHandle handle);
    void answered() { offerOpen_ = false; }
    // Shows the not-forced alert again while the board still waits in NoMoves.
    void offerAgain();
    void notEnoughUndos(const std::string& message, Callback afterUndo);
    void shop(Callback callback);
    void creditFreeUndo(Callback callback);
    void noAdvert(Callback callback);
    void showUsedIcons(int used);
    // `f` guarded against the control being gone.
    std::function<void()> guard(std::function<void()> f);
    Callback guardCallback(Callback f);

    scene::Node* arrows_ = nullptr;
    std::array<scene::Node*, MAX_UNDOS> used_{};
    bool offerOpen_ = false;
    DialogHandle offerDialog_;
    double offerShownAt_ = 0;
    bool undoRunning_ = false;
    bool advertRunning_ = false;
    bool shopOpen_ = false;
    int undoFailures_ = 0;  // undo requests that failed in a row: each next one waits longer
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    EventTokens events_;
};

}  // namespace zorvex::board
