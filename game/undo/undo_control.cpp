/*
 * Runs the offer of an undo when the player has no moves left, with its dialogs, coin shop,
 * advertisement and server request, and separately the undos earned by sending contacts. Control
 * passes from the board hooks through OpenUndo and useUndoAlert to useUndo, and processUndo
 * applies the answer to the board and the balance. A route that fails reports false through its
 * callback, which can bring the alert back while the round still waits. update() watches the
 * dialog registered by expectAnswer and ends the round when it goes away unanswered.
 */
#include "game/undo/undo_control.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/dialogs/popup_content.h"
#include "app/dialogs/popup_header.h"
#include "app/dialogs/popup_types.h"
#include "app/dialogs/popup_window.h"
#include "app/sound/sound_manager.h"
#include "app/utils/kelvo_utils.h"
#include "game/board/board_control.h"
#include "game/session/game.h"
#include "game/undo/contacts_picker.h"
#include "game/undo/undo_purchase_window.h"
#include "net/ads/ad_manager.h"
#include "net/connection/connection.h"
#include "net/iap/iap.h"
#include "net/iap/undo_offers.h"
#include "platform/log.h"
#include "platform/permissions.h"
#include "platform/preferences.h"

namespace zorvex::board {

using scene::Node;

UndoControl* UndoControl::instance = nullptr;

namespace {

constexpr const char* NOT_ENOUGH = "Not Enough Undos";
// Shown when the board's button finds too few coins; the text after it is for the alert's own coin
// button.
constexpr const char* NOT_ENOUGH_FORCED = "Purchase Undos or \nwatch an ad to get \nfree Undos.";
constexpr const char* NOT_ENOUGH_ALERT = "Purchase Undo Coins \nor watch an Ad to use a \nfree Undo.";
constexpr const char* PURCHASE = "Purchase Undo Coins";
constexpr const char* WATCH = "<sprite=8> Undo Now";

BoardControl* board() { return BoardControl::instance; }

// Asked again after waits for a dialog, the shop or the server, because the round may have moved
// on meanwhile.
bool waitingInNoMoves() { return board() && board()->state() == GameState::NoMoves; }

}  // namespace

// ---- texts ----------------------------------------------------------------------------------

std::string UndoControl::AlertText(int used) {
    // `used` counts the undos already spent, so 0 describes the first one. From 3 on there is no
    // text, and AlertPicture has no picture either.
    switch (used) {
        case 0:
            return "1st of 3 Undos available this round. (<color=#ee0><b>Instant 33 Jackpot</b></color> will no longer be "
                   "available for this round.)";
        case 1: return "2nd of 3 Undos available this round.";
        case 2: return "Last of 3 Undos available this round.";
        default: return "";
    }
}

std::string UndoControl::AlertPicture(int used) {
    switch (used) {
        case 0: return "image_undo_used";
        case 1: return "image_undo_used2";
        case 2: return "image_undo_used3";
        default: return "";
    }
}

std::string UndoControl::UndoNowLabel(int required) {
    // A cost of 1 gives "Undo Now (1 Undo Coin)", a cost of 2 gives "Undo Now (2 Undo Coins)".
    return "Undo Now (" + std::to_string(required) + " Undo Coin" + (required < 2 ? "" : "s") + ")";
}

std::string UndoControl::EarnedMessage(int undos) {
    return "Success!\n You've earned " + std::to_string(undos) + " " + (undos > 1 ? "undos!" : "undo!");
}

// ---- life -----------------------------------------------------------------------------------

void UndoControl::awake() {
    instance = this;
    arrows_ = bindChild(kArrows);
    used_ = {bindChild(kUsed1), bindChild(kUsed2), bindChild(kUsed3)};
    if (arrows_) arrows_->setActive(false);
    for (Node* n : used_)
        if (n) n->setActive(false);
}

void UndoControl::start() {
    // Back from the system settings or the permission prompt with a request pending: ask again.
    events_ += Permissions::current().resumedEvent.subscribe([this] {
        // Resuming for other reasons does nothing: `requested` is set only just before the
        // permission prompt or the system settings open.
        if (requested) undoInviteProceed(false);
    });
}

void UndoControl::onDestroy() {
    *alive_ = false;
    events_.clear();
    // Another control may have taken over `instance` in its awake() already; that one must stay
    // registered.
    if (instance == this) instance = nullptr;
}

// Wraps a dialog action so that it does nothing once this control is gone. The flag is held
// weakly, so a waiting dialog does not prolong it, and an empty `f` is accepted.
std::function<void()> UndoControl::guard(std::function<void()> f) {
    std::weak_ptr<bool> alive = alive_;
    return [alive, f = std::move(f)] {
        if (!alive.expired() && f) f();
    };
}

UndoControl::Callback UndoControl::guardCallback(Callback f) {
    std::weak_ptr<bool> alive = alive_;
    return [alive, f = std::move(f)](bool applied) {
        if (!alive.expired() && f) f(applied);
    };
}

void UndoControl::update() {
    // The back key, or a dialog of the offer closed some other way, leaves the offer without an
    // answer: the round ends as with "End Round". Nothing is decided while a dialog is still on
    // its way, or while an undo, an advertisement or the shop is out.
    if (!offerOpen_ || busy() || !waitingInNoMoves()) return;
    // The clock restarts on every frame in which the dialog is still being built or a popup is
    // visible, so it measures only the time with nothing on the screen.
    if (!offerDialog_.IsDone() || PopupWindow::IsVisible()) {
        offerShownAt_ = time();
        return;
    }
    // One dialog may close shortly before the next one opens; only a gap of 0.3 s counts as
    // leaving the offer.
    if (time() - offerShownAt_ < 0.3) return;
    // Cleared before the board is called, so the round is ended once and not again on the next
    // frame.
    offerOpen_ = false;
    Log::log("UNDO OFFER CLOSED");
    board()->endRoundFromOffer();
}

// Makes this the dialog that update() watches, in place of the one before. Dialogs opened during
// normal play or by the invitation are not registered here, since closing them must not end the
// round.
void UndoControl::expectAnswer(DialogHandle handle) {
    offerOpen_ = true;
    offerDialog_ = std::move(handle);
    offerShownAt_ = time();
}

// ---- board hooks ----------------------------------------------------------------------------

bool UndoControl::OfferOnNoMoves() {
    // False tells the caller that no offer was opened, because there is no control to show it.
    if (!instance) return false;
    PopupUndoAnimation::count = 0;
    if (Game::settings().undoTutorialDone) {
        instance->OpenUndo(false);
    } else {
        instance->ShowUndoTutorial();
    }
    return true;
}

void UndoControl::OnBoardUndoButton() {
    if (instance) instance->OpenUndo();
}

// Drops the offer as well as the icons: an offer still marked open could otherwise make update()
// end the new round once it has no moves.
void UndoControl::ResetRound() {
    if (!instance) return;
    instance->offerOpen_ = false;
    for (Node* n : instance->used_)
        if (n) n->setActive(false);
    if (instance->arrows_) instance->arrows_->setActive(false);
}

void UndoControl::OnUndoButton() {
    SoundManager::PlayClick();
    PopupUndoAnimation::count = 0;
}

void UndoControl::PlayUndoSound() { SoundManager::PlayClip(Clip::UndoSound, 1.f); }

// ---- opening the offer ----------------------------------------------------------------------

void UndoControl::ShowUndoTutorial() {
    expectAnswer(PopupWindowControl::ShowUndoTutorial(guard([this] {
        answered();
        // Saved before the offer opens, so the lesson is not shown again even if the player leaves
        // the game during the offer.
        Game::settings().undoTutorialDone = true;
        Game::settings().Save();
        SoundManager::PlayClick();
        OpenUndo(false);
    }), false, PopupWindowControl::NONE));
}

void UndoControl::OpenUndo() {
    Log::log("OPEN UNDO UI BUTTON");
    if (!board()) return;
    const GameState state = board()->state();
    if (state != GameState::Playing && state != GameState::NoMoves) return;
    OnUndoButton();
    OpenUndo(true);
}

// `forceToOpen` means the player pressed the button. During play that leads to the shop and never
// to an undo; with no moves left it may spend coins at once; unforced, it opens the alert unless
// some popup is already visible.
void UndoControl::OpenUndo(bool forceToOpen) {
    BoardControl* b = board();
    if (!b) return;
    Log::log("USER UNDOS =" + std::to_string(Game::userUndos()) + " FORCE = " + (forceToOpen ? "True" : "False"));
    if (forceToOpen && b->state() == GameState::Playing) {
        // The button pressed during play: the shop (after the lesson, the first time).
        if (Game::settings().undoTutorialDone) {
            Log::log("show purchase");
            ShowPurchaseUndoWindow(nullptr);
        } else {
            Log::log("show turtorial");
            PopupWindowControl::ShowUndoTutorial(guard([] {
                Game::settings().undoTutorialDone = true;
                Game::settings().Save();
                ShowPurchaseUndoWindow(nullptr);
            }), true, PopupWindowControl::NONE);
        }
        return;
    }
    if (forceToOpen && b->state() == GameState::NoMoves) {
        if (busy()) return;
        // Only the round's first undo skips the alert. With undoRequired 1 and 1 coin the undo
        // starts straight away; with 0 coins the player may buy or watch. Once one undo is used,
        // the button falls through to the alert below.
        if (b->undoUsed == 0) {
            if (Game::userUndos() >= b->undoRequired) {
                useUndo(guardCallback([this](bool applied) {
                    if (!applied) offerAgain();
                }));
            } else {
                notEnoughUndos(NOT_ENOUGH_FORCED, nullptr);
            }
            return;
        }
    } else if (!forceToOpen) {
        if (PopupWindow::IsVisible()) return;
        Log::log("ENTRO>>>>>>");
    }
    useUndoAlert(false, nullptr);
}

void UndoControl::UseUndoAlert(bool forceToUse, Callback callback) {
    if (instance) instance->useUndoAlert(forceToUse, std::move(callback));
}

// A failure that arrives after the round has left NoMoves opens nothing.
void UndoControl::offerAgain() {
    if (waitingInNoMoves()) useUndoAlert(false, nullptr);
}

// Offers the two ways to get an undo without enough coins. Buying does not end the matter by
// itself: the shop's true leads on to useUndo, and its false back to the alert.
void UndoControl::notEnoughUndos(const std::string& message, Callback afterUndo) {
    // Either way a failure comes back to the not-forced alert.
    auto again = [this, afterUndo](bool applied) {
        if (!applied) offerAgain();
        if (afterUndo) afterUndo(applied);
    };
    expectAnswer(PopupWindowControl::ShowTripleDialog(
        NOT_ENOUGH, message,
        guard([this, again] {
            answered();
            shop(guardCallback([this, again](bool bought) {
                // The shop can stay open for long, so the state is checked again; coins bought
                // after the round moved on remain in the balance and no undo is spent.
                if (bought && waitingInNoMoves()) {
                    useUndo(guardCallback(again));
                } else {
                    again(false);
                }
            }));
        }),
        nullptr,
        guard([this, again] {
            answered();
            showVideoAndUseUndo(guardCallback(again));
        }),
        PURCHASE, std::nullopt, WATCH, PopupWindowControl::NONE));
}

// Opens the alert for the next undo. Forced, it has the single button "Use Undo" and reports to
// `callback`; unforced, it offers coins, an advertisement or the end of the round.
void UndoControl::useUndoAlert(bool forceToUse, Callback callback) {
    BoardControl* b = board();
    if (!b) return;
    // Text and picture are chosen by the same count: after one undo, undoUsed is 1 and both show
    // the second of three.
    const std::string text = AlertText(b->undoUsed);
    const std::string picture = AlertPicture(b->undoUsed);
    Log::log("USE UNDO ALERT used=" + std::to_string(b->undoUsed) + "  req=" + std::to_string(b->undoRequired) +
             "  force=" + (forceToUse ? "True" : "False"));
    DialogHandle handle;
    if (forceToUse) {
        handle = PopupWindowControl::ShowUndoAlert(
            text,
            guard([this, callback] {
                answered();
                useUndo(guardCallback([this, callback](bool applied) {
                    if (!applied && waitingInNoMoves()) {
                        // A failed undo opens the same forced alert with the same callback, so the
                        // caller hears only the final result and not each attempt.
                        useUndoAlert(true, callback);
                        return;
                    }
                    if (callback) callback(applied);
                }));
            }),
            nullptr, "Use Undo", std::nullopt, PopupWindowControl::NONE);
    } else {
        auto again = guardCallback([this](bool applied) {
            if (!applied) offerAgain();
        });
        handle = PopupWindowControl::ShowUndoAlert(
            text,
            guard([this, again] {
                answered();
                SoundManager::PlayClick();
                if (!board()) return;
                // The balance is read at the press and not when the alert was built, so a change
                // in between counts.
                if (Game::userUndos() >= board()->undoRequired) {
                    useUndo(again);
                } else {
                    notEnoughUndos(NOT_ENOUGH_ALERT, nullptr);
                }
            }),
            guard([this, again] {
                answered();
                SoundManager::PlayClick();
                showVideoAndUseUndo(again);
            }),
            guard([this] {
                answered();
                SoundManager::PlayClick();
                if (board()) board()->endRoundFromOffer();
            }),
            UndoNowLabel(b->undoRequired), WATCH, "End Round", PopupWindowControl::NONE);
    }
    expectAnswer(handle);
    // Once built: the picture, its tap (the shop without coins, otherwise the undo), and a close
    // button that only clicks.
    startRoutine([](UndoControl* self, DialogHandle h, std::string name, bool forced, Callback cb) -> Routine {
        // The window exists only after the handle has finished, so the picture and the buttons
        // cannot be set up before this wait. It may also have no window by then, which ends the
        // routine.
        co_await h;
        PopupWindow* w = h.window();
        if (!w) co_return;
        if (w->popupContent) {
            w->popupContent->SetImage(name, "");
            std::weak_ptr<bool> alive = self->alive_;
            w->popupContent->SetImageAction([self, alive, forced, cb](scene::Vec2) {
                // This action does not pass through guard(), so it makes the check itself. The
                // alert stays open after a tap on the picture, and busy() keeps a second tap from
                // starting another undo.
                if (alive.expired() || self->busy() || !waitingInNoMoves()) return;
                self->answered();
                // Failure reopens the alert in the form it had, forced or not; success goes to the
                // callback, if there is one.
                auto again = [self, alive, forced, cb](bool applied) {
                    if (alive.expired()) return;
                    if (!applied && waitingInNoMoves()) {
                        self->useUndoAlert(forced, cb);
                        return;
                    }
                    if (cb) cb(applied);
                };
                if (Game::userUndos() <= 0) {
                    // The tap has not closed the alert, so it is taken away before the shop opens.
                    PopupWindow::CloseAll();
                    self->shop([self, alive, again](bool bought) {
                        if (alive.expired()) return;
                        if (bought && waitingInNoMoves()) self->useUndo(again);
                        else again(false);
                    });
                } else {
                    self->useUndo(again);
                }
            }, 0);
        }
        if (w->closeButton) w->closeButton->SetAction([] { SoundManager::PlayClick(); }, ButtonControl::DONT_CLOSE);
    }(this, handle, picture, forceToUse, callback));
}

// ---- applying an undo -----------------------------------------------------------------------

void UndoControl::useUndo(Callback callback) {
    Log::log("USE UNDO");
    BoardControl* b = board();
    // These early returns do not call the callback.
    if (!b || b->state() == GameState::Standby) return;
    if (undoRunning_) return;  // a second press while the first is out
    // Stays set through the waiting time, the request and the answer; processUndo lowers it.
    undoRunning_ = true;
    if (arrows_) arrows_->setActive(true);
    // The earliest moment the undo may be applied: 2 s after the press, 1 s in the tutorial.
    // processUndo waits for it, so a fast answer does not cut the arrows short.
    b->undoTimer = time() + (b->inTutorial() ? 1.0 : 2.0);
    // An alert still open here came from a tap on its picture. Its first button, picture action
    // and close button are taken away while the undo runs.
    if (PopupWindow* w = PopupWindow::instance; w && PopupWindow::IsVisible()) {
        w->SetHeight(1160);
        w->HideButton0();
        if (w->popupContent) w->popupContent->SetImageAction(nullptr, 0);
        if (w->closeButton) w->closeButton->SetActive(false);
    }
    startRoutine([]() -> Routine {
        // The sound has its own routine, so this half second does not hold back the request.
        co_await seconds(0.5);
        PlayUndoSound();
    }());
    if (b->inTutorial()) {
        // The tutorial asks no server: the answer is made here from the present balance, so
        // storing it later leaves the coins as they were.
        startRoutine(processUndo(ConnectionResponse(std::any(Game::userUndos())), std::move(callback)));
        return;
    }
    // After repeated failures the request waits (1 s, 2 s, 4 s ... up to 30 s), so a player or
    // a bot pressing again and again against a failing server does not ask in a loop.
    const double wait = undoFailures_ <= 1 ? 0.0 : std::min(30.0, std::ldexp(1.0, undoFailures_ - 2));
    std::weak_ptr<bool> alive = alive_;
    // The values are parameters and not captures: a coroutine keeps copies of its parameters,
    // while captures would die with this temporary lambda at the end of the statement, before a
    // delayed routine resumes.
    startRoutine([](UndoControl* self, std::weak_ptr<bool> alive, double delay, Callback cb) -> Routine {
        if (delay > 0) co_await seconds(delay);
        Connection::UseUndo([self, alive, cb](ConnectionResponse r) {
            if (alive.expired()) return;
            self->startRoutine(self->processUndo(std::move(r), cb));
        });
    }(this, alive, wait, std::move(callback)));
}

// Takes its arguments by value because it suspends, and the caller's objects may be gone when it
// continues. Both the server's answers and the tutorial's own come through here.
Routine UndoControl::processUndo(ConnectionResponse response, Callback callback) {
    while (board() && time() < board()->undoTimer) co_await nextFrame();
    // Lowered before the callback runs, so that a callback may lead to a new undo without being
    // turned away as a second press.
    undoRunning_ = false;
    // An alert kept open while its picture's undo ran goes now.
    if (PopupWindow::IsVisible() && (PopupWindow::LastTypeIs(PopupType::UndoAlert) || PopupWindow::LastTypeIs(PopupType::UndoAlert2)))
        PopupWindow::Close();
    BoardControl* b = board();
    // The answer carries the new balance on success; a null pointer here means the undo was
    // refused, failed or could not be read.
    const std::int32_t* balance = response.dataAs<std::int32_t>();
    if (b && balance) {
        undoFailures_ = 0;
        // The count and the balance are updated before settleUndo and the callback, so both run
        // with the new values.
        b->undoUsed += 1;
        showUsedIcons(b->undoUsed);
        Log::log("UNDO USED!!!!!!!!!!");
        Game::setUserUndos(*balance);
        b->settleUndo();
        if (callback) callback(true);
    } else {
        // Counts failures in a row, since a success sets it to 0. After the first the next request
        // goes at once, after the second it waits 1 s, and after the seventh the computed 32 s is
        // cut to 30.
        ++undoFailures_;
        if (response.message) {
            // The server's reason; its button comes back to the caller.
            expectAnswer(PopupWindowControl::ShowSimpleDialog("Undo", *response.message, guard([this, callback] {
                answered();
                if (callback) callback(false);
            }), std::nullopt, PopupWindowControl::NONE));
        } else if (callback) {
            // The client has told the player already (or the answer was unreadable).
            callback(false);
        }
    }
    co_await seconds(1.0);
    // The callback may have started another undo during this second; its arrows must stay.
    if (arrows_ && !undoRunning_) arrows_->setActive(false);
}

void UndoControl::showUsedIcons(int used) {
    // With `used` 2 the first icon is normally active already and is left alone, so only the
    // second one pops in. The bound keeps a larger count inside the array.
    for (int i = 0; i < std::min(used, MAX_UNDOS); ++i) {
        Node* icon = used_[static_cast<std::size_t>(i)];
        if (icon && !icon->activeSelf()) icon->setActive(true);  // its pop-in plays on enable
    }
}

int UndoControl::usedIconsShown() const {
    int n = 0;
    for (Node* icon : used_)
        if (icon && icon->activeSelf()) ++n;
    return n;
}

// ---- earning an undo ------------------------------------------------------------------------

void UndoControl::showVideoAndUseUndo(Callback callback) {
    if (advertRunning_ || undoRunning_) return;
    auto settled = std::make_shared<bool>(false);
    auto heard = std::make_shared<bool>(false);  // the reward came, or the interstitial opened
    // Exactly one outcome per showing: the first true, the close without one, or the bound.
    auto settle = [this, settled, callback](bool earned) {
        // The first report decides. After a reward, the false sent when the advertisement closes
        // ends here, as does a late one after the time limit.
        if (*settled) return;
        *settled = true;
        advertRunning_ = false;
        if (earned) {
            creditFreeUndo(callback);
        } else {
            noAdvert(callback);
        }
    };
    auto listen = [settled, heard, settle, alive = std::weak_ptr<bool>(alive_)](bool value) {
        if (alive.expired() || *settled) return;
        if (value && !*heard) {
            *heard = true;
            settle(true);
        } else if (!value && !*heard) {
            settle(false);
        }
    };
    // A rewarded video is preferred; the interstitial is used only when none is available.
    if (AdManager::IsRewardedVideoAvailable()) {
        Log::log("SHOW REWARD VIDEO");
        // Set before the call, because the listener may report from inside it and lower the flag;
        // setting it afterwards would leave it raised.
        advertRunning_ = true;
        AdManager::ShowRewardedVideo(listen);
    } else if (AdManager::IsInterstitialReady()) {
        Log::log("SHOW SIMPLE INTERSTITIAL");
        advertRunning_ = true;
        AdManager::ShowInterstial(listen);
    } else {
        noAdvert(callback);
        return;
    }
    // The advertisement may have reported already, and then no time limit is needed.
    if (*settled) return;
    startRoutine([](std::shared_ptr<bool> done, std::function<void(bool)> give) -> Routine {
        co_await seconds(AD_WAIT_SECONDS);
        if (!*done) {
            Log::warning("ads: the advertisement did not report; back to the offer");
            give(false);
        }
    }(settled, settle));
}

void UndoControl::creditFreeUndo(Callback callback) {
    // The server credits the undo's cost only on the ad network's signed reward, which goes
    // with this request; then the undo is applied as with coins.
    advertRunning_ = true;
    Connection::AddFreeUndo([this, alive = std::weak_ptr<bool>(alive_), callback](ConnectionResponse r) {
        if (alive.expired()) return;
        // Lowered before the answer is handled, so the undo or dialog that follows does not find
        // an advertisement still marked as running.
        advertRunning_ = false;
        const std::string* ok = r.dataAs<std::string>();
        // If the round has left NoMoves by now, even an "OK" starts no undo, and without a message
        // the callback gets false.
        if (ok && *ok == "OK" && waitingInNoMoves()) {
            useUndo(callback);
            return;
        }
        if (r.message) {
            expectAnswer(PopupWindowControl::ShowSimpleDialog("Undo", *r.message, guard([this, callback] {
                answered();
                if (callback) callback(false);
            }), std::nullopt, PopupWindowControl::NONE));
        } else if (callback) {
            callback(false);
        }
    });
}

void UndoControl::noAdvert(Callback callback) {
    // Nothing to watch, or it failed or was closed early: say so, then back to the caller.
    expectAnswer(PopupWindowControl::ShowSimpleDialog("Undo", MSG_NO_ADVERT, guard([this, callback] {
        answered();
        if (callback) callback(false);
    }), std::nullopt, PopupWindowControl::NONE));
}

void UndoControl::ShowPurchaseUndoWindow(Callback callback) {
    if (!board() || !instance) {
        // With no board or control the shop cannot open, and the caller is told that nothing was
        // bought.
        if (callback) callback(false);
        return;
    }
    instance->shop(std::move(callback));
}

void UndoControl::shop(Callback callback) {
    if (shopOpen_) return;  // the shop is up already, with its caller
    const Payload& p = Game::payload();
    // Without game data the list of offers is empty, but the window still opens.
    std::vector<UndoItem> items = p.game ? UndoOffers(*p.game, IAP::LoadedProducts()) : std::vector<UndoItem>{};
    shopOpen_ = true;
    UndoPurchaseWindow::Show(std::move(items), [this, alive = std::weak_ptr<bool>(alive_), callback](bool bought) {
        if (alive.expired()) return;
        shopOpen_ = false;
        if (callback) callback(bought);
    });
}

// ---- undos for invitations ------------------------------------------------------------------

void UndoControl::ShowInvite() {
    PopupWindowControl::ShowUndoInvite(guard([this] { undoInviteProceed(true); }), guard([this] { undoInviteRefused(); }),
                                       PopupWindowControl::NEW_INSTANCE);
}

// Runs on the player's press and again on resume while `requested` is set. A first press asks for
// the permission; on return, a grant goes on to the contact list, and a refusal only clears
// `requested`.
void UndoControl::undoInviteProceed(bool playSound) {
    Log::log("PROCEED");
    if (playSound) SoundManager::PlayClick();
    Permissions& permissions = Permissions::current();
    if (permissions.granted(READ_CONTACTS)) {
        requested = false;
        ContactsPicker& picker = ContactsPicker::current();
        if (!picker.available()) {
            PopupWindowControl::ShowSimpleDialog("Contacts", MSG_NO_CONTACTS, [] { SoundManager::PlayClick(); }, std::nullopt,
                                                 PopupWindowControl::NEW_INSTANCE);
            return;
        }
        picker.ShowContacts([this, alive = std::weak_ptr<bool>(alive_)](std::optional<std::string> data) {
            // No data means the player picked nobody or closed the list, and nothing is sent.
            if (alive.expired() || !data) return;
            sendContacts(*data);
        });
        return;
    }
    // Back from the prompt or the settings without the permission: stop quietly. Asking again here
    // would bring the prompt up on each return.
    if (requested) {
        requested = false;
        return;
    }
    Preferences& prefs = Preferences::current();
    // Android gives no rationale both before the first request and after a lasting refusal. The
    // stored key tells the two apart: without it the prompt has not been used yet.
    if (!prefs.hasKey(READ_CONTACTS) || KelvoUtils::ShouldShowRequestPermissionRationale(READ_CONTACTS)) {
        requested = true;
        permissions.request(READ_CONTACTS);
        prefs.setInt(READ_CONTACTS, 1);
        prefs.save();
        return;
    }
    // Refused for good: only the system settings can allow it now.
    PopupWindowControl::ShowDualDialog(
        "Permission Required", "To continue, please\n allow contact permissions\n on settings.", guard([this] { openSettings(); }),
        [] { SoundManager::PlayClick(); }, "Settings", "Close", PopupWindowControl::NEW_INSTANCE);
}

void UndoControl::openSettings() {
    SoundManager::PlayClick();
    // Lets the resumed event continue the invitation when the player comes back from the settings.
    requested = true;
    KelvoUtils::OpenAndroidSettings();
}

void UndoControl::undoInviteRefused() {
    SoundManager::PlayClick();
    Log::log("REFUSED");
}

void UndoControl::sendContacts(std::string contactsData) {
    // The contacts are other people's phone numbers: the log says how much was sent, never what.
    Log::log("CONTACTS = " + std::to_string(contactsData.size()) + " bytes");
    // The string is moved away here, so its size has to be logged before.
    Connection::SendContacts(std::move(contactsData), [alive = std::weak_ptr<bool>(alive_)](ConnectionResponse r) {
        if (alive.expired()) return;
        if (const std::int32_t* n = r.dataAs<std::int32_t>()) {
            // This answer is the number of undos earned, so it is added; the answer to a used undo
            // is the whole balance and replaces the old one.
            Game::setUserUndos(Game::userUndos() + *n);
            PopupWindowControl::ShowSimpleDialog("Contacts", EarnedMessage(*n), [] { SoundManager::PlayClick(); }, std::nullopt,
                                                 PopupWindowControl::NEW_INSTANCE);
            return;
        }
        // The server's own message is preferred; the general connection text stands in when there
        // is none.
        PopupWindowControl::ShowSimpleDialog("Contacts", r.message.value_or(Connection::MSG_CONNECTION), [] {}, std::nullopt,
                                             PopupWindowControl::NEW_INSTANCE);
    });
}

}  // namespace zorvex::board
