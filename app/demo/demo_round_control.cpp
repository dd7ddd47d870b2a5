/*
 * Runs the number-placing round: signs the player in, asks the server for numbers, lets them be
 * placed on the board and ends the round on a win or a loss. phase_ decides what a tap on the spin
 * button or a slot does, and refresh() repaints the screen from phase_, board_, currentNumber_,
 * lastBox_ and the lost marks. Requests run as routines of this screen; their callbacks store the
 * answer first and then call setPhase(), which redraws. Where an answer needs a decision, a dialog
 * is registered with awaitChoice(), and update() supplies the fallback if it closes unanswered.
 */
#include "app/demo/demo_round_control.h"

#include <algorithm>
#include <cmath>

#include "app/dialogs/popup_window_control.h"
#include "app/signin/code_inbox.h"
#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "net/connection/connection.h"
#include "net/connection/exchanges.h"
#include "platform/log.h"
#include "platform/random.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/tween.h"

namespace zorvex {

using scene::Color;
using scene::Node;

// Set by awake() and cleared by onDestroy(), so it is null while no such screen exists.
DemoRoundControl* DemoRoundControl::instance = nullptr;

namespace {

constexpr float SLOT_SIZE = 150;
constexpr float SLOT_STEP = 174;  // size plus the gap
constexpr int COLUMNS = 6;

// Slot colours by state.
constexpr Color EMPTY_FACE = Color::rgba8(255, 255, 255, 48);
constexpr Color EMPTY_NUMBER = Color::rgba8(255, 255, 255, 176);
constexpr Color FILLED_FACE = Color::rgba8(255, 255, 255);
// Marks the tile placed since the last spin, which can still be moved.
constexpr Color PLACED_FACE = Color::rgba8(255, 224, 102);
constexpr Color LOST_FACE = Color::rgba8(255, 96, 96);
constexpr Color FILLED_NUMBER = Color::rgba8(138, 154, 170);
constexpr Color TRACK = Color::rgba8(255, 255, 255, 56);
constexpr Color TILE_BLUE = Color::rgba8(42, 175, 255);
constexpr Color TILE_RED = Color::rgba8(230, 60, 60);
constexpr Color SPIN_ON = Color::rgba8(102, 255, 10);
constexpr Color SPIN_RESTING = Color::rgba8(150, 190, 130);

// Where slot `index` sits: rows of six that snake left to right, then right to left.
scene::Vec2 slotPosition(int index) {
    // Index 5 ends the first row in column 5, and index 6 starts the second row in column 5 as
    // well, at {870, -174}, straight below it. Consecutive slots are therefore side by side or one
    // above the other, which addLink() depends on.
    const int row = index / COLUMNS;
    const int inRow = index % COLUMNS;
    const int column = row % 2 == 0 ? inRow : COLUMNS - 1 - inRow;
    return {column * SLOT_STEP, -row * SLOT_STEP};
}

// A short bar in the gap between two neighbouring slots, so the path from slot 1 to slot 33
// reads at a glance.
void addLink(Node& parent, const std::string& name, scene::Vec2 from, scene::Vec2 to) {
    constexpr float THICK = 34;
    constexpr float OVERLAP = 10;  // tucks under both slots
    Node* bar = parent.addChild(name);
    auto& t = bar->transform();
    t.anchorMin = t.anchorMax = {0, 1};
    t.pivot = {0.5f, 0.5f};
    const float half = SLOT_SIZE / 2;
    // Slot positions are treated as top left corners, so half a slot is added to reach the
    // centres. For slots at {0, 0} and {174, 0} the middle is {162, -75}, the centre of the gap
    // from 150 to 174.
    const scene::Vec2 mid{(from.x + to.x) / 2 + half, (from.y + to.y) / 2 - half};
    t.anchoredPosition = mid;
    // The gap of 24 plus 10 tucked under each slot makes a bar 44 long.
    const float gap = SLOT_STEP - SLOT_SIZE + 2 * OVERLAP;
    // Equal heights mean the two slots share a row and the bar lies flat; otherwise it stands
    // upright.
    t.sizeDelta = from.y == to.y ? scene::Vec2{gap, THICK} : scene::Vec2{THICK, gap};
    auto& image = bar->addComponent<scene::Image>();
    image.color = TRACK;
    image.cornerRadius = THICK / 2;
    // The bars are decoration and must not catch taps meant for the slots they reach under.
    image.raycastTarget = false;
}

std::string undoText(int n) { return std::to_string(n) + (n == 1 ? " undo" : " undos"); }

// A phone number for a new account: ten digits, not starting with 0 or 1.
std::string newPhoneNumber() {
    std::string phone = std::to_string(Random::shared().range(2, 10));
    for (int i = 0; i < 9; ++i) phone += static_cast<char>('0' + Random::shared().range(0, 10));
    return phone;
}

// Saved at once, because signIn() chooses between loading an account and creating one by whether
// this key is empty.
void storeKey(const std::string& key) {
    AppSettings& settings = Game::settings();
    settings.userKey = key;
    settings.Save();
}

}  // namespace

// The handle is tested when the button is pressed, not when the dialog opens, because the wrapped
// actions use this controller. An empty action is accepted and does nothing.
std::function<void()> DemoRoundControl::onScreen(std::function<void()> action) {
    // A dialog outlives the screen that opened it: its buttons act only while the screen is there.
    return [screen = node().handle(), action = std::move(action)] {
        if (screen && action) action();
    };
}

// Wraps an answer button of a dialog registered with awaitChoice(). The pending fallback is
// dropped before the action runs: otherwise update() would answer a second time, and clearing
// afterwards would wipe a new dialog that the action itself registered.
std::function<void()> DemoRoundControl::choice(std::function<void()> action) {
    return onScreen([this, action = std::move(action)] {
        dismissed_ = nullptr;
        choiceDialog_ = DialogHandle();
        if (action) action();
    });
}

// Holds one pending choice; registering another replaces both the handle and the fallback. The
// fallback runs from update() if the dialog closes without one of its choice() buttons.
void DemoRoundControl::awaitChoice(DialogHandle handle, std::function<void()> dismissed) {
    choiceDialog_ = std::move(handle);
    dismissed_ = std::move(dismissed);
}

void DemoRoundControl::update() {
    // A choice dialog that went away without an answer (the back key) still needs one.
    if (dismissed_ && choiceDialog_.IsDone() && !PopupWindow::IsVisible()) {
        // Moved out and cleared before the call, since the fallback may open another dialog and
        // register it in the same fields.
        std::function<void()> fallback = std::move(dismissed_);
        dismissed_ = nullptr;
        choiceDialog_ = DialogHandle();
        fallback();
    }
}

int DemoRoundControl::Score() { return instance ? rules::filledCount(instance->board_) : 0; }

void DemoRoundControl::registerType() { scene::ComponentRegistry::addController<DemoRoundControl>("DemoRoundControl"); }

// Binds the views first, then builds the board and resets the state, as the later steps use the
// bound labels. The board is first painted by start(), whose sign-in sets a phase.
void DemoRoundControl::awake() {
    instance = this;
    name_ = bindChild(kName)->getComponent<scene::Text>();
    today_ = bindChild(kToday)->getComponent<scene::Text>();
    undos_ = bindChild(kUndos)->getComponent<scene::Text>();
    tileValue_ = bindChild(kTileValue)->getComponent<scene::Text>();
    tileTween_ = bindChild(kTile)->getComponent<scene::Tween>();
    spinLabel_ = bindChild(kSpinLabel)->getComponent<scene::Text>();
    hint_ = bindChild(kHint)->getComponent<scene::Text>();
    buildBoard();
    spin_ = bindChild(kSpin)->getComponent<scene::Button>();
    // The subscriptions are collected in events_ together with those of the slots.
    events_ += spin_->onClick.subscribe([this] { OnSpin(); });
    events_ += Game::OnUndoUpdate.subscribe([this] { showHeader(); });
    events_ += Game::OnNameUpdate.subscribe([this] { showHeader(); });
    resetBoard();
    showHeader();
}

void DemoRoundControl::start() { signIn(); }

void DemoRoundControl::onDestroy() {
    // The check keeps a newer screen registered if it woke before this one was destroyed.
    if (instance == this) instance = nullptr;
}

namespace {
// A bound child of the slot template, as a path below one copy of it.
std::string_view inSlot(const scene::BoundChild& c) { return c.path.substr(DemoRoundControl::kSlot.path.size() + 1); }
}  // namespace

// Makes one copy of the template per slot and keeps pointers to its parts, so refresh() can
// repaint without searching the scene.
void DemoRoundControl::buildBoard() {
    Node& slotsRoot = *bindChild(kSlots);
    Node& track = *bindChild(kTrack);
    const Node& slotTemplate = *bindChild(kSlot);
    for (int i = 0; i < SLOTS; ++i) {
        Node& n = scene::instantiate(slotTemplate, &slotsRoot);
        // The names count from one, and the scripted player finds slots by them.
        n.setName(std::to_string(i + 1));
        n.transform().anchoredPosition = slotPosition(i);
        SlotView& s = slots_[static_cast<std::size_t>(i)];
        s.node = &n;
        s.face = n.find(inSlot(kSlotFace)).getComponent<scene::Image>();
        s.number = n.find(inSlot(kSlotNumber)).getComponent<scene::Text>();
        s.number->setText(std::to_string(i + 1));
        s.valueNode = &n.find(inSlot(kSlotValue));
        s.value = s.valueNode->getComponent<scene::Text>();
        s.highlight = &n.find(inSlot(kSlotHighlight));
        // The index is captured by value, so each copy reports its own slot.
        events_ += n.getComponent<scene::Button>()->onClick.subscribe([this, i] { OnSlot(i); });
        n.setActive(true);
    }
    // Stops one short of the last slot, which has no following neighbour to link to.
    for (int i = 0; i + 1 < SLOTS; ++i)
        addLink(track, "Link" + std::to_string(i + 1), slotPosition(i), slotPosition(i + 1));
}

// The board as it was before the current tile went down; -1 marks an empty slot. Legality is
// judged on this copy, so a tile that is being moved does not get in its own way.
rules::Board DemoRoundControl::boardWithoutTile() const {
    rules::Board b = board_;
    if (lastBox_ >= 0) b[static_cast<std::size_t>(lastBox_)] = -1;
    return b;
}

void DemoRoundControl::refresh() {
    const rules::Board lifted = boardWithoutTile();
    const bool choosing = phase_ == Phase::Place;
    for (int i = 0; i < SLOTS; ++i) {
        SlotView& s = slots_[static_cast<std::size_t>(i)];
        const int v = board_[static_cast<std::size_t>(i)];
        const bool filled = rules::isFilled(v);
        // Without a loss both marks are -1, which matches no index.
        const bool lost = i == lostBefore_ || i == lostAfter_;
        // Slots glow only in the Place phase. Once the tile is down OnSlot() still lets it move,
        // but the highlights go out, and the scripted player takes that as the sign to spin.
        const bool legal = choosing && currentNumber_ > 0 && rules::canPlace(lifted, i, currentNumber_);
        // The order sets the priority: a lost mark covers the colour of a placed tile, and that
        // covers the plain filled colour.
        s.face->color = lost ? LOST_FACE : i == lastBox_ ? PLACED_FACE : filled ? FILLED_FACE : EMPTY_FACE;
        s.valueNode->setActive(filled);
        if (filled) s.value->setText(std::to_string(v));
        // An empty slot shows its number large; a filled one keeps it small in the corner.
        auto& nt = s.number->node().transform();
        if (filled) {
            s.number->setFontSize(28);
            s.number->setAlignment(scene::Alignment::UpperLeft);
            s.number->color = FILLED_NUMBER;
            nt.sizeDelta = {-36, -26};
        } else {
            s.number->setFontSize(56);
            s.number->setAlignment(scene::Alignment::MiddleCenter);
            s.number->color = EMPTY_NUMBER;
            nt.sizeDelta = {0, 0};
        }
        // Switched only on a change, so a highlight that is already right is left alone.
        if (s.highlight->activeSelf() != legal) s.highlight->setActive(legal);
    }
    if (currentNumber_ > 0) {
        tileValue_->setText(std::to_string(currentNumber_));
        tileValue_->color = lostBefore_ >= 0 ? TILE_RED : TILE_BLUE;
    } else {
        tileValue_->setText("?");
        tileValue_->color = TILE_BLUE;
    }
    spinLabel_->setText(phase_ == Phase::Over ? "AGAIN" : "SPIN");
    // While a request is out or a dialog decides, the button rests.
    spin_->interactable = phase_ != Phase::SigningIn && phase_ != Phase::Waiting && phase_ != Phase::Deciding;
    if (auto* image = spin_->node().getComponent<scene::Image>()) image->color = spin_->interactable ? SPIN_ON : SPIN_RESTING;
}

// Everything refresh() reads must be up to date before this call: the board, the current number,
// the placed slot and the lost marks. The phase is stored before the repaint for the same reason.
void DemoRoundControl::setPhase(Phase phase, const std::string& hint) {
    phase_ = phase;
    setHint(hint);
    refresh();
}

void DemoRoundControl::setHint(const std::string& text) { hint_->setText(text); }

void DemoRoundControl::showHeader() {
    const std::string name = Game::username();
    name_->setText(name.empty() ? std::string("Signing in...") : name);
    std::string today = "Today: " + std::to_string(todayScore_) + (todayScore_ == 1 ? " point" : " points");
    // A rank of 0 or less stands for no rank and is not shown.
    if (todayRank_ > 0) today += "   Rank #" + std::to_string(todayRank_);
    today_->setText(today);
    undos_->setText(undoText(Game::userUndos()));
    // The balance means something only once the account is loaded.
    Node& pill = undos_->node().parent() ? *undos_->node().parent() : undos_->node();
    if (pill.activeSelf() != Game::online()) pill.setActive(Game::online());
}

// ---- sign-in --------------------------------------------------------------------------------

void DemoRoundControl::signIn() {
    setPhase(Phase::SigningIn, "Signing in...");
    // A stored key means an account exists already; without one the whole sign-up runs first and
    // ends in loadUser() as well.
    if (Game::settings().userKey.empty()) {
        signUp();
    } else {
        loadUser();
    }
}

// A chain of requests: the new number gives a key, the phone is registered for confirmation, then
// askForCode() and confirmCode() finish it. Retrying from here starts over with a fresh number, so
// phone_ always belongs to the latest attempt.
void DemoRoundControl::signUp() {
    phone_ = newPhoneNumber();
    setHint("Creating your account...");
    Log::log("demo: signing up by phone");
    // The screen's own requests: closing it stops them, so no callback outlives it.
    startRoutine(exchange::newSignup(phone_, Game::settings().version, Connection::ReferrerCode(), [this](ConnectionResponse r) {
        const std::string* key = r.dataAs<std::string>();
        if (!key) {
            showError(r, Connection::MSG_SIGNUP_PROBLEM, [this] { signUp(); });
            return;
        }
        // Stored before the phone is confirmed, because confirmCode() reads the key from the
        // settings.
        storeKey(*key);
        startRoutine(exchange::confirmPhone(phone_, *key, [this](ConnectionResponse v) {
            if (!v.hasData()) {
                showError(v, Connection::MSG_CONNECTION, [this] { signUp(); });
                return;
            }
            askForCode();
        }));
    }));
}

// Loops until a code is used: with no code yet, both the button and closing the dialog ask again.
void DemoRoundControl::askForCode() {
    setHint("Waiting for the confirmation code...");
    startRoutine(CodeInbox::current().fetch(phone_, [this](std::optional<std::string> code) {
        if (!code) {
            awaitChoice(PopupWindowControl::ShowSimpleDialog("Sorry", "No confirmation code has arrived yet.",
                                                             choice([this] { askForCode(); }), "Try again",
                                                             PopupWindowControl::NONE),
                        [this] { askForCode(); });
            return;
        }
        // The code arrives like a text message; the player confirms with it.
        SoundManager::PlayClip(Clip::Notification, 1.f);
        // Copied into the closures, as the dialog outlives this callback and its argument.
        const std::string c = *code;
        // Put away unread, the message is still there: it shows again.
        awaitChoice(PopupWindowControl::ShowSimpleDialog("New message", "Zorvex: your code is\n<size=140%><b>" + c + "</b></size>",
                                                         choice([this, c] { confirmCode(c); }), "Use code",
                                                         PopupWindowControl::NONE),
                    [this] { askForCode(); });
    }));
}

void DemoRoundControl::confirmCode(const std::string& code) {
    setHint("Confirming your phone...");
    startRoutine(exchange::confirmCode(phone_, code, Game::settings().userKey, [this](ConnectionResponse r) {
        const std::string* key = r.dataAs<std::string>();
        if (!key) {
            // A refused code goes back to fetching one, keeping the same phone number and key,
            // instead of signing up anew.
            showError(r, "That code was not accepted.", [this] { askForCode(); });
            return;
        }
        // The answer is either the word "OK", which leaves the current key in force, or a key that
        // replaces it.
        if (*key != "OK") storeKey(*key);
        loadUser();
    }));
}

void DemoRoundControl::loadUser() {
    setHint("Loading your account...");
    // An expired key is handled by the client: the player is told, the preferences are cleared
    // and this screen loads again, signing up afresh.
    startRoutine(exchange::userInfo(Game::settings().userKey, [this](ConnectionResponse r) {
        const FullUserPayload* user = r.dataAs<FullUserPayload>();
        if (!user) {
            showError(r, Connection::MSG_CONNECTION, [this] { loadUser(); });
            return;
        }
        answered();
        // Works on a copy with just the user replaced, so the other parts of the payload are kept.
        Payload payload = Game::payload();
        payload.user = *user;
        Game::setPayload(std::move(payload));
        Game::userID = user->id;
        Game::setUsername(user->username);
        // An account without statistics for today counts as 0 points and no rank.
        todayScore_ = user->stats && user->stats->today ? user->stats->today->score : 0;
        todayRank_ = user->stats && user->stats->today ? user->stats->today->rank : 0;
        showHeader();
        // This also runs after playAgain(), when the player may already have started the next
        // round; the check keeps a late answer from throwing the phase back to Ready.
        if (phase_ == Phase::SigningIn) setPhase(Phase::Ready, "Tap SPIN to get your first number");
    }));
}

// ---- a round --------------------------------------------------------------------------------

void DemoRoundControl::OnSpin() {
    SoundManager::PlayClick();
    // The same button starts, continues or restarts a round, depending on the phase.
    switch (phase_) {
        case Phase::Ready:
            startRound();
            break;
        case Phase::Placed:
            // The tile is reported by its slot number counted from one: index 6 is sent as 7.
            requestNext(lastBox_ + 1);
            break;
        case Phase::Respin:
            // No tile is on its way to the server here, so none is named.
            requestNext(std::nullopt);
            break;
        case Phase::Over:
            playAgain();
            break;
        case Phase::Place:
            SoundManager::PlayClip(Clip::TileDeselect, 1.f);
            setHint("Place " + std::to_string(currentNumber_) + " in a glowing slot first");
            break;
        default:
            SoundManager::PlayClip(Clip::TileDeselect, 1.f);
            break;
    }
}

// Places the current number, or moves it while it is not final. Both phases are accepted for that
// reason, and the next spin ends the moving.
void DemoRoundControl::OnSlot(int index) {
    SoundManager::PlayClick();
    if (index < 0 || index >= SLOTS) return;
    if ((phase_ != Phase::Place && phase_ != Phase::Placed) || currentNumber_ <= 0) {
        SoundManager::PlayClip(Clip::TileDeselect, 1.f);
        return;
    }
    if (index == lastBox_) return;  // already there
    rules::Board lifted = boardWithoutTile();
    if (!rules::canPlace(lifted, index, currentNumber_)) {
        SoundManager::PlayClip(Clip::TileDeselect, 1.f);
        setHint(std::to_string(currentNumber_) + " cannot go in slot " + std::to_string(index + 1));
        return;
    }
    SoundManager::PlayClip(Clip::TileSelect, 1.f);
    // With 420 in index 6 and a tap on index 8, the lifted copy has index 6 empty and now gets 420
    // in index 8. Assigning the copy back makes the move in one go, and a refused tap returned
    // before board_ was touched.
    lifted[static_cast<std::size_t>(index)] = currentNumber_;
    board_ = lifted;
    lastBox_ = index;
    setPhase(Phase::Placed, "Tap SPIN for the next number");
}

// Clears the round's state without repainting, so callers on a live screen follow it with
// setPhase(). The day's points and rank are kept.
void DemoRoundControl::resetBoard() {
    board_.fill(-1);
    currentNumber_ = 0;
    lastBox_ = -1;
    lostBefore_ = lostAfter_ = -1;
    Game::data = GameData{};
}

void DemoRoundControl::startRound() {
    resetBoard();
    setPhase(Phase::Waiting, "Starting a round...");
    SoundManager::PlayClip(Clip::TileSpin, 1.f);
    Game::data = GameData{};
    startRoutine(exchange::newGame(Game::settings().userKey, std::nullopt, [this](ConnectionResponse r) {
        const GameData* game = r.dataAs<GameData>();
        if (!game) {
            // Trying again leads back to Ready and does not send the request itself; the player
            // spins once more.
            showError(r, Connection::MSG_CONNECTION, [this] { setPhase(Phase::Ready, "Tap SPIN to start a round"); });
            return;
        }
        // Kept for the whole round, because later number and undo requests read the game id from
        // it.
        Game::data = *game;
        answered();
        ++rounds_;
        Log::log("demo: round " + std::to_string(rounds_) + " started");
        // The first number comes with the new game, so the round goes straight to placing without
        // a number request.
        currentNumber_ = game->initialValue;
        if (tileTween_) tileTween_->restart();
        setPhase(Phase::Place, "Place " + std::to_string(currentNumber_) + " in a glowing slot");
    }));
}

// Asks for the next number and reports the tile just placed, counted from one, or nothing after a
// discarded number. The answer goes on to settle().
void DemoRoundControl::requestNext(std::optional<int> tile) {
    setPhase(Phase::Waiting, "Spinning...");
    SoundManager::PlayClip(Clip::TileSpin, 1.f);
    startRoutine(NumberExchange::requestNumber(
        NumberRequest{Game::settings().userKey, Game::data.gameID.value_or(""), tile},
        [this](NumberAnswer a) {
            // Done before settle(), which reads the score and rank of the answer.
            if (a.todayTop) a.settleTodayTop(Game::takeTodayTop(a.todayTop->userId, a.todayTop->score), Game::userID);
            settle(a);
        },
        // The exchange told the player; the same spin can be tried again.
        [this, tile] { setPhase(tile ? Phase::Placed : Phase::Respin, "Tap SPIN to try again"); }));
}

// Turns an answer into the next phase: a win, a loss that may offer an undo, or a new number to
// place.
void DemoRoundControl::settle(const NumberAnswer& a) {
    answered();
    lastBox_ = -1;  // the placed tile is final now
    switch (a.status) {
        case GAME_WIN:
            currentNumber_ = 0;
            won();
            return;
        case GAME_LOSE:
        case GAME_LOSE_HIGHSCORE:
        case GAME_LOSE_JACKPOT:
        case GAME_END:
        case GAME_END_HIGHSCORE:
        case GAME_END_JACKPOT: {
            currentNumber_ = a.num;
            // The two slots found here are painted red by refresh() to show where the number
            // failed to fit.
            const rules::LoseResult lose = rules::checkLose(board_, a.num);
            lostBefore_ = lose.lostBoxBefore;
            lostAfter_ = lose.lostBoxAfter;
            // An answer with neither score nor rank leaves the day's figures on the header as they
            // were.
            if (a.score > 0 || a.rank > 0) {
                todayScore_ = a.score;
                todayRank_ = a.rank;
            }
            showHeader();
            SoundManager::PlayClip(Clip::BadAnswer, 1.f);
            // The END statuses close the round outright. The LOSE ones offer an undo, provided the
            // answer also names a cost above 0.
            const bool undoable = a.status == GAME_LOSE || a.status == GAME_LOSE_HIGHSCORE || a.status == GAME_LOSE_JACKPOT;
            if (undoable && a.undoable > 0) {
                offerUndo(a);
            } else {
                roundOver(a, std::to_string(a.num) + " fits in no free slot.");
            }
            return;
        }
        default:
            break;
    }
    currentNumber_ = a.num;
    if (tileTween_) tileTween_->restart();
    if (rules::checkLose(board_, a.num).lost) {
        // Only a speed play deals such a number: the next spin discards it.
        setPhase(Phase::Respin, std::to_string(a.num) + " fits nowhere: tap SPIN again");
        return;
    }
    setPhase(Phase::Place, "Place " + std::to_string(currentNumber_) + " in a glowing slot");
}

// The cost comes with the answer. With a cost of 2 and a balance of 1 the round ends at once and
// the message names the price; a balance of exactly 2 still gets the offer.
void DemoRoundControl::offerUndo(const NumberAnswer& a) {
    const int cost = a.undoable;
    const int balance = Game::userUndos();
    if (balance < cost) {
        roundOver(a, std::to_string(a.num) + " fits in no free slot, and an undo would cost " + undoText(cost) + ".");
        return;
    }
    setPhase(Phase::Deciding, std::to_string(a.num) + " fits in no free slot");
    // The answer is captured by value, since the dialog is answered long after this call has
    // returned.
    auto end = [this, a] { roundOver(a, std::to_string(a.num) + " fits in no free slot."); };
    // Closing the offer declines it.
    awaitChoice(PopupWindowControl::ShowDualDialog(
                    "No moves",
                    std::to_string(a.num) + " fits in no free slot.\nUse " + undoText(cost) +
                        " to discard it and play on?\nYou have " + undoText(balance) + ".",
                    choice([this, a] { useUndo(a); }), choice(end), "Undo", "End round", PopupWindowControl::NONE),
                onScreen(end));
}

// Pays for discarding the number. A successful answer carries the new balance; on failure the
// player can try again or end the round.
void DemoRoundControl::useUndo(const NumberAnswer& a) {
    setPhase(Phase::Waiting, "Using an undo...");
    startRoutine(exchange::useUndo(Game::settings().userKey, Game::data.gameID.value_or(""), Game::userUndos(),
                                   [this, a](ConnectionResponse r) {
        const std::int32_t* balance = r.dataAs<std::int32_t>();
        if (!balance) {
            // Counted here because this path does not go through showError(), yet retryLater()
            // takes its delay from the count.
            ++failures_;
            if (r.message) {
                auto end = [this, a] { roundOver(a, "The undo did not go through."); };
                auto again = [this, a] { retryLater([this, a] { useUndo(a); }); };
                awaitChoice(PopupWindowControl::ShowDualDialog("Error", *r.message, choice(again),
                                                               choice(end), "Try again", "End round", PopupWindowControl::NONE),
                            onScreen(end));
            } else {
                // The client showed the server's reason already; offer the choice again after it.
                offerUndo(a);
            }
            return;
        }
        answered();
        Game::setUserUndos(*balance);
        SoundManager::PlayClip(Clip::UndoSound, 1.f);
        // The number is dropped and the red marks go, while board_ stays as it was. Respin then
        // asks for a number without reporting a tile.
        currentNumber_ = 0;
        lostBefore_ = lostAfter_ = -1;
        showHeader();
        setPhase(Phase::Respin, "Undo used: tap SPIN for a new number");
    }));
}

void DemoRoundControl::roundOver(const NumberAnswer& a, const std::string& why) {
    SoundManager::PlayClip(Clip::GameOver, 1.f);
    // The round's score is counted from the board on screen, while the score in the answer is the
    // day's total.
    const int score = rules::filledCount(board_);
    setPhase(Phase::Over, "Round over: " + std::to_string(score) + " slots filled");
    std::string message = why + "\n\nScore: <b>" + std::to_string(score) + "</b>\nToday: <b>" + std::to_string(a.score) + "</b> points";
    if (a.rank > 0) message += ", rank <b>#" + std::to_string(a.rank) + "</b>";
    // Not registered with awaitChoice(): if it is closed without the button, the phase stays Over
    // and the spin button, now labelled AGAIN, starts the next round.
    PopupWindowControl::ShowSimpleDialog("Round over", message, onScreen([this] { playAgain(); }), "Play again",
                                         PopupWindowControl::NONE);
}

void DemoRoundControl::won() {
    SoundManager::PlayClip(Clip::Win, 1.f);
    setPhase(Phase::Over, "All 33 slots filled!");
    // The win answer carries no day total: read it from the user record.
    startRoutine(exchange::userInfo(Game::settings().userKey, [this](ConnectionResponse r) {
        // If the request fails the dialog still appears, with the day's figures already known.
        if (const FullUserPayload* user = r.dataAs<FullUserPayload>(); user && user->stats && user->stats->today) {
            todayScore_ = user->stats->today->score;
            todayRank_ = user->stats->today->rank;
            showHeader();
        }
        std::string message = "You filled all 33 slots!\n\nToday: <b>" + std::to_string(todayScore_) + "</b> points";
        if (todayRank_ > 0) message += ", rank <b>#" + std::to_string(todayRank_) + "</b>";
        PopupWindowControl::ShowSimpleDialog("You won!", message, onScreen([this] { playAgain(); }), "Play again",
                                             PopupWindowControl::NONE);
    }));
}

// Ready is set without waiting for the account, which loads in the background to bring the header
// up to date.
void DemoRoundControl::playAgain() {
    resetBoard();
    setPhase(Phase::Ready, "Tap SPIN to start a round");
    loadUser();
}

void DemoRoundControl::retryLater(std::function<void()> retry) {
    // The wait doubles with the failure count: the first retry is immediate, the second waits 1 s,
    // then 2, 4, 8 and 16, and from the seventh on the 32 s is capped at 30.
    const double wait = failures_ <= 1 ? 0.0 : std::min(30.0, std::ldexp(1.0, failures_ - 2));
    if (wait <= 0) {
        retry();
        return;
    }
    setHint("Trying again in " + std::to_string(static_cast<int>(wait)) + " s...");
    // The delay and the action are passed as parameters because a coroutine keeps its parameters
    // in its own frame. Captures would live in the temporary lambda, which is gone before the wait
    // is over.
    startRoutine([](double delay, std::function<void()> then) -> Routine {
        co_await seconds(delay);
        then();
    }(wait, std::move(retry)));
}

// Shows a failed request and sees to it that the retry follows, whether the button is pressed or
// the dialog just closes. One of the two runs, because choice() drops the fallback.
void DemoRoundControl::showError(const ConnectionResponse& r, const std::string& fallback, std::function<void()> retry) {
    // Raised before the retry is set up, so a first failure counts as 1 and is retried without a
    // wait.
    ++failures_;
    // The caller's action is moved into the wrapper before the variable is overwritten, so the
    // wrapper calls the original and not itself.
    retry = [this, retry = std::move(retry)] { retryLater(retry); };
    // A failure without a message was shown by the client already (or is silent).
    const std::string message = r.message.value_or(fallback);
    // Closed without the button, the retry still comes: nothing else moves the screen on.
    awaitChoice(PopupWindowControl::ShowSimpleDialog("Error", message, choice(retry), "Try again", PopupWindowControl::NONE),
                onScreen(retry));
}

}  // namespace zorvex
