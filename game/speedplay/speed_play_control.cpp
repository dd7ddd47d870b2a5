/*
 * Runs the speed play from the server's answer to the closing dialog. TakeAnswer has Read sort a
 * settled spin's fields into a pending free play, a running window or an offer. An offer's dialog
 * leads through begin to startWindow, which asks the server for the window and hands its end to
 * setWindow. From then on update polls Remaining, feeds the countdown and calls endWindow when
 * nothing is left. The pending play, its score and the running flag live on the board, while this
 * class keeps the steady-clock end, so setWindow has to write both sides together.
 */
#include "game/speedplay/speed_play_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/dialogs/popup_content.h"
#include "app/dialogs/popup_window_control.h"
#include "app/sound/sound_manager.h"
#include "game/board/board_control.h"
#include "game/views/big_block_control.h"
#include "net/exchanges/number_exchange.h"
#include "platform/log.h"

namespace zorvex::board {

using scene::Node;

SpeedPlayControl* SpeedPlayControl::instance = nullptr;

namespace {

constexpr const char* kJackpotWarningFree =
    "If you use SPEED PLAY you will\n no longer be eligible to win the <color=#ee0><b>Instant 33 Jackpot</b></color> for this round.\n\n";
constexpr const char* kJackpotWarningOffer =
    "If you continue with SPEED PLAY you will no longer be eligible to win the <color=#ee0><b>Instant 33 Jackpot</b></color> for this round.\n\n";

BoardControl* board() { return BoardControl::instance; }

// The offer's window: placed higher, as tall as its content plus the frame's parts.
Routine dressOffer(DialogHandle handle, std::string message, float contentHeight) {
    // The window exists only once the handle has been awaited, and it may be gone again by then,
    // hence the null check before dressing it.
    co_await handle;
    PopupWindow* w = handle.window();
    if (!w || !w->popupContent) co_return;
    w->SetVerticalPosition(-300, true);
    w->SetHeight(contentHeight + 700);
    PopupContent& c = *w->popupContent;
    c.setHeight(contentHeight);
    c.SetFrameImage("frame_blue");
    c.SetImage("image_timer33", "");
    c.SetMessage(message, scene::Color::white());
}

}  // namespace

std::string SpeedPlayControl::FreeMessage(bool warnJackpot) {
    std::string m =
        "You scored 10 points and\n earned a SPEED PLAY!\n<size=40%> </size>\nWhen you activate it, for the\n next 33 "
        "seconds you can't lose. If a tile doesn't fit, just spin again!\n\n";
    if (warnJackpot) m += kJackpotWarningFree;
    return m;
}

std::string SpeedPlayControl::OfferMessage(bool warnJackpot) {
    std::string m =
        "You spun a tile ending in 33!\n<size=40%> </size>\nFor the next 33 seconds,\nyou can't lose. If a tile doesn't "
        "fit, just spin again!\n\n";
    if (warnJackpot) m += kJackpotWarningOffer;
    return m;
}

std::pair<std::string, std::string> SpeedPlayControl::CountdownTexts(double remaining) {
    // Written as a negated comparison so that NaN, which fails every comparison, becomes 0 along
    // with negative values.
    if (!(remaining > 0)) remaining = 0;
    const double whole = std::floor(remaining);
    // Rounds down, so the display never shows more time than is left: 12.349 gives "12." and "34".
    int hundredths = static_cast<int>(std::floor((remaining - whole) * 100.0));
    // Two digits at most, which keeps the text and its terminator within the four bytes of ms.
    hundredths = std::clamp(hundredths, 0, 99);
    char ms[4];
    std::snprintf(ms, sizeof ms, "%02d", hundredths);
    return {std::to_string(static_cast<long long>(whole)) + ".", ms};
}

// ---- life cycle -----------------------------------------------------------------------------

void SpeedPlayControl::awake() {
    instance = this;
    button_ = bindChild(kButton);
    particles_ = bindChild(kParticles);
    events_ += button_->getComponent<scene::Button>()->onClick.subscribe([] { OnSpeedButton(); });
    events_ += BoardControl::OnBlockSelected.subscribe([this] { onPlaced(); });
    events_ += BoardControl::OnScoreChange.subscribe([this] { onScoreChange(); });
    events_ += BoardControl::OnStateChange.subscribe([this] { onStateChange(); });
}

void SpeedPlayControl::start() { showButton(false); }

void SpeedPlayControl::onDestroy() {
    // The subscriptions capture this, so they have to go before the object does.
    events_.clear();
    // A newer control may already have registered itself in awake; its pointer must survive this
    // one's end.
    if (instance == this) instance = nullptr;
}

void SpeedPlayControl::showButton(bool show) {
    if (button_) button_->setActive(show);
    if (particles_) particles_->setActive(show);
}

bool SpeedPlayControl::ButtonShowing() { return instance && instance->button_ && instance->button_->activeSelf(); }

// ---- what the server says -------------------------------------------------------------------

SpeedPlayControl::Reading SpeedPlayControl::Read(bool freespeed, std::optional<UtcTime> speedend, const AnswerTime& at) {
    Reading r;
    // Negative for an end already past. Such an end still comes out as windowEnd, and Remaining
    // then reports no window for it.
    const double ahead = speedend ? at.secondsUntil(*speedend) : 0;
    if (freespeed) {
        // An end further ahead is ignored with a free speed play.
        r.free = true;
        // Without a free play, an end 20 s ahead is a running window and one 7200 s ahead is an
        // offer. With a free play the 7200 s end is dropped, so one reading never asks for two
        // dialogs.
        if (speedend && ahead < OFFER_AHEAD) r.windowEnd = speedend;
    } else if (speedend && ahead > OFFER_AHEAD) {
        r.offer = true;
    } else if (speedend) {
        r.windowEnd = speedend;
    }
    return r;
}

void SpeedPlayControl::TakeAnswer(bool freespeed, std::optional<UtcTime> speedend, const AnswerTime& at) {
    BoardControl* b = board();
    if (!instance || !b) return;
    const Reading r = Read(freespeed, speedend, at);
    if (r.free) {
        b->freeSpeedPlay = true;
        // The play is tied to the score after the next tile: granted at 9 points, it is offered by
        // onPlaced when the score reads 10.
        b->freeSpeedPlayAtScore = b->score() + 1;
    }
    if (r.windowEnd) instance->setWindow(*r.windowEnd, at.gameTimeOf(*r.windowEnd));
    if (r.offer) instance->offer(Kind::Offer);
}

// The server's end serves as the window's identity, stored on the board and in timerSeen_, while
// endsAt is the moment actually counted down to. Remaining compares the two stored ends, so
// changing one without the other makes the window vanish.
void SpeedPlayControl::setWindow(UtcTime end, double endsAt) {
    BoardControl* b = board();
    if (!b) return;
    b->SpeedPlayTimer = end;
    timerSeen_ = end;
    // No window outlasts a speed play, whatever the answer says.
    endsAt_ = std::min(endsAt, time() + NumberExchange::SPEED_WINDOW);
}

std::optional<double> SpeedPlayControl::Remaining() {
    BoardControl* b = board();
    // A default time point on the board means no timer. A value other than timerSeen_ means the
    // board has moved on, and endsAt_ then belongs to an old window.
    if (!instance || !b || b->SpeedPlayTimer == UtcTime{} || b->SpeedPlayTimer != instance->timerSeen_) return std::nullopt;
    const double left = instance->endsAt_ - instance->time();
    if (left <= 0) return std::nullopt;
    return left;
}

// ---- the offers -----------------------------------------------------------------------------

void SpeedPlayControl::OnSpeedButton() {
    if (instance) instance->offer(Kind::Free);
}

void SpeedPlayControl::offer(Kind kind) {
    BoardControl* b = board();
    if (!b) return;
    // The jackpot warning is needed until a speed play has started this round; startWindow sets
    // speedUsed on success.
    const bool warn = !b->speedUsed;
    const std::string message = kind == Kind::Free ? FreeMessage(warn) : OfferMessage(warn);
    // The warning adds lines, so its content is 200 taller; dressOffer adds 700 for the frame,
    // giving windows of 1550 or 1350.
    const float height = warn ? 850.f : 650.f;
    SoundManager::PlayClip(Clip::SpeedPlayAlert, 1.f);
    // Shared between both button actions and the watching routine below, all of which outlive this
    // call.
    auto answered = std::make_shared<bool>(false);
    // The actions go through the static instance rather than this, because the dialog can still be
    // open after the control is destroyed.
    Action beginAction = [kind, answered] {
        *answered = true;
        SoundManager::PlayClick();
        if (instance) instance->begin(kind);
    };
    Action laterAction = [kind, answered] {
        *answered = true;
        SoundManager::PlayClick();
        if (instance && kind == Kind::Free) instance->showButton(true);
    };
    DialogHandle h = PopupWindowControl::ShowTripleDialog(TITLE, message, beginAction, nullptr, laterAction, std::string(BEGIN),
                                                          std::nullopt, std::string(kind == Kind::Free ? SAVE : SKIP),
                                                          PopupWindowControl::NONE);
    startRoutine(dressOffer(h, message, height));
    // Put away with the back key, the offer counts as saved for later (or skipped): a free speed
    // play is never lost from sight.
    startRoutine([](DialogHandle handle, std::shared_ptr<bool> done, Kind k) -> Routine {
        // The handle, flag and kind are parameters because a coroutine keeps copies of its
        // parameters in its frame, whereas captures would die with the temporary lambda. The loop
        // ends when a button sets the flag or no popup is visible any more.
        co_await handle;
        while (PopupWindow::IsVisible() && !*done) co_await nextFrame();
        if (!*done && k == Kind::Free && instance) instance->showButton(true);
    }(h, answered, kind));
}

void SpeedPlayControl::begin(Kind kind) {
    // Blocks a second request while one is on its way. startWindow lowers the flag as soon as it
    // resumes, and onPlaced also holds back its offer while it is up.
    if (starting_) return;
    starting_ = true;
    startRoutine(startWindow(kind));
}

Routine SpeedPlayControl::startWindow(Kind kind) {
    std::optional<SpeedPlayEnd> end;
    bool answered = false;
    // Writes into locals of the coroutine frame, which stay alive across the wait. If the callback
    // never runs, answered stays false and the error path below is taken.
    SpeedPlayCallback then = [&end, &answered](std::optional<SpeedPlayEnd> e) {
        end = e;
        answered = true;
    };
    co_await NumberExchange::speedPlay(std::move(then));
    starting_ = false;
    BoardControl* b = board();
    if (!b) co_return;
    // An answer that arrives after its own window has run out counts as a failure, just like a
    // missing one.
    if (answered && end && end->endsAt > time()) {
        showButton(false);
        // The free play is spent only here, after success, so a failed start leaves it pending.
        // Accepting an offer does not touch a free play that is waiting.
        if (kind == Kind::Free) b->freeSpeedPlay = false;
        b->speedUsed = true;
        b->speedRunning = true;
        // Must follow the null check on the board and precede the log line, which reads the
        // endsAt_ already capped by setWindow.
        setWindow(end->end, end->endsAt);
        SoundManager::PlayTickSound();
        Log::log("speed play: running for " + std::to_string(endsAt_ - time()) + " s");
        co_return;
    }
    if (kind == Kind::Free) showButton(true);
    PopupWindowControl::ShowSimpleDialog(ERROR_TITLE, std::string(ERROR_MESSAGE), [] { SoundManager::PlayClick(); },
                                         std::string("Okay"), PopupWindowControl::NONE);
}

// ---- the board's moves ----------------------------------------------------------------------

void SpeedPlayControl::onPlaced() {
    BoardControl* b = board();
    if (!b || !b->freeSpeedPlay || b->speedRunning || ButtonShowing() || starting_) return;
    // Equality, not "at least": a play due at 10 opens its dialog at 10 and not again at 11. After
    // that the button is the way back to it.
    if (b->score() != b->freeSpeedPlayAtScore) return;
    if (particles_) particles_->setActive(true);
    offer(Kind::Free);
}

void SpeedPlayControl::onScoreChange() {
    BoardControl* b = board();
    // Hiding the button leaves freeSpeedPlay set. If the score drops from 10 to 9 and a tile
    // brings it back to 10, onPlaced finds the button hidden and offers the play again.
    if (!b || !ButtonShowing()) return;
    // The tile that earned it was taken back.
    if (b->score() < b->freeSpeedPlayAtScore) showButton(false);
}

void SpeedPlayControl::onStateChange() {
    BoardControl* b = board();
    if (!b) return;
    const GameState s = b->state();
    // States outside play leave the button as it is, apart from the two that end the round.
    if (s != GameState::Playing && s != GameState::Standby) {
        if (s == GameState::GameWillEnd || s == GameState::GameOver) showButton(false);
        return;
    }
    // "At least" here, so a play saved at 10 points gets its button back at 14 too. A negative
    // score mark rules the button out, and while a window runs neither branch applies.
    if (b->freeSpeedPlay && b->freeSpeedPlayAtScore >= 0 && b->score() >= b->freeSpeedPlayAtScore && !b->speedRunning)
        showButton(true);
    else if (!b->freeSpeedPlay)
        showButton(false);
}

// ---- every frame ----------------------------------------------------------------------------

void SpeedPlayControl::update() {
    BigBlockControl::ShowSpeedCountdown(Remaining());
    BoardControl* b = board();
    // Catches both a window that ran out and a timer the board cleared or replaced. It fires once
    // per window, since endWindow lowers speedRunning first.
    if (b && b->speedRunning && !Remaining()) endWindow();
}

// Uses the board unchecked; update has just tested it.
void SpeedPlayControl::endWindow() {
    BoardControl* b = board();
    b->speedRunning = false;
    SoundManager::StopTickSound();
    SoundManager::PlayClip(Clip::SpeedPlayEnd, 1.f);
    Action action = [] {
        SoundManager::PlayClick();
        BoardControl* bb = board();
        // A free play still pending when the window ends gets its button back once the dialog is
        // confirmed.
        if (instance && bb && bb->freeSpeedPlay) instance->showButton(true);
    };
    DialogHandle h =
        PopupWindowControl::ShowSimpleDialog(END_TITLE, std::string(), action, std::string(CONTINUE), PopupWindowControl::NONE);
    startRoutine([](DialogHandle handle) -> Routine {
        co_await handle;
        PopupWindow* w = handle.window();
        if (!w || !w->popupContent) co_return;
        w->popupContent->SetFrameImage("frame_blue");
        w->popupContent->SetImage("image_time_over", "");
    }(h));
}

}  // namespace zorvex::board
