/*
 * Runs a round on the 33-slot board, from the deal to the summary. numberArray and currentNumber
 * are the source of truth: after a change to either, rebuildSuggestions derives score, hints,
 * legal range and slot states from them. A spin runs as the routine generateRandom, which reports
 * the last tile, waits for the next number and then opens the board for a tap or ends the round;
 * selectBlock places that number and enables the next spin. setState moves between the phases and
 * starts their fades and the undo offer. The static functions forward to the one live instance and
 * do nothing or return a default without it.
 */
#include "game/board/board_control.h"

#include <algorithm>
#include <cmath>

#include "app/dialogs/popup_content.h"
#include "app/dialogs/popup_window.h"
#include "app/dialogs/popup_window_control.h"
#include "app/sound/sound_manager.h"
#include "game/board/block_control.h"
#include "game/board/challenge_hand_over.h"
#include "game/session/game.h"
#include "game/summary/gameplay_scene_control.h"
#include "game/summary/new_game_over_control.h"
#include "game/summary/win_process.h"
#include "game/tutorial/tutorial.h"
#include "game/undo/undo_control.h"
#include "game/views/ambient.h"
#include "game/views/big_block_control.h"
#include "game/views/board_challenge_control.h"
#include "game/views/bonus_zone_control.h"
#include "game/views/bonus_zones.h"
#include "game/views/header_control.h"
#include "game/speedplay/speed_play_control.h"
#include "game/views/ingame_scores.h"
#include "game/views/jackpot_banner.h"
#include "game/views/score_button_control.h"
#include "net/connection/connection.h"
#include "net/connection/connection_effects.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/preferences.h"

namespace zorvex::board {

using scene::Node;

BoardControl* BoardControl::instance = nullptr;

namespace {

constexpr const char* PREF_SUGGESTIONS = "suggestions";
constexpr const char* PREF_HIGHLIGHTS = "highlighting_on";
constexpr const char* MSG_OFFLINE = "Session Invalid.\nPlease log in again.";

// The cast to unsigned char is needed because std::tolower is undefined for negative char values.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Gives 0 when there is no user, no statistics or no entry for today.
int todayScoreOfUser() {
    const Payload& p = Game::payload();
    if (!p.user || !p.user->stats || !p.user->stats->today) return 0;
    return p.user->stats->today->score;
}

void setAlpha(Node* n, float a) {
    if (!n) return;
    if (auto* g = n->getComponent<scene::CanvasGroup>()) g->alpha = a;
}

// The summary's end type for a settled status: an undoable loss ends the round as its final
// counterpart would.
int summaryEndType(int status) {
    switch (status) {
        case GAME_LOSE_JACKPOT: return GAME_END_JACKPOT;
        case GAME_LOSE_HIGHSCORE: return GAME_END_HIGHSCORE;
        case GAME_LOSE: return GAME_END;
        default: return status;
    }
}

}  // namespace

// ---- settings -------------------------------------------------------------------------------

int BoardControl::suggestion() {
    // -1 means not read yet; the preference is read on first use and held in memory until
    // ForgetSettings.
    if (_suggestion == -1) _suggestion = Preferences::current().getInt(PREF_SUGGESTIONS, 0);
    return _suggestion;
}

void BoardControl::setSuggestions(bool enabled, bool simple, bool save) {
    // One integer carries both choices, the on flag plus the simple or dynamic ladder, so both are
    // saved under a single key.
    _suggestion = (enabled ? SUGGESTION_ON : 0) + (simple ? SUGGESTION_SIMPLE : SUGGESTION_DYNAMIC);
    OnSuggestionChange.raise();
    if (instance && instance->hintsToggle_) instance->hintsToggle_->setIsOnWithoutNotify(enabled);
    if (save) {
        Preferences::current().setInt(PREF_SUGGESTIONS, _suggestion);
        Preferences::current().save();
    }
}

bool BoardControl::HighlightsEnabled() {
    if (_highlights == -1)
        _highlights = equalsIgnoreCase(Preferences::current().getString(PREF_HIGHLIGHTS, "false"), "true") ? HIGHLIGHTS_ON : HIGHLIGHTS_OFF;
    return _highlights == HIGHLIGHTS_ON;
}

void BoardControl::SetHighlightsActive(bool enabled, bool save) {
    _highlights = enabled ? HIGHLIGHTS_ON : HIGHLIGHTS_OFF;
    OnHighlightsChange.raise();
    // Set without notification: the toggle's own handler calls back into this function, and would
    // also play a click for a change the player did not make there.
    if (instance && instance->highlightsToggle_) instance->highlightsToggle_->setIsOnWithoutNotify(enabled);
    if (save) {
        Preferences::current().setString(PREF_HIGHLIGHTS, enabled ? "true" : "false");
        Preferences::current().save();
    }
}

// Only marks the cached values as unread. No event is raised, so slots already on screen keep
// their look until something refreshes them.
void BoardControl::ForgetSettings() {
    _suggestion = -1;
    _highlights = -1;
}

// ---- statics --------------------------------------------------------------------------------

void BoardControl::Init(bool spin) {
    if (instance) instance->init(spin);
}
void BoardControl::SelectBlock(BlockControl& block) {
    if (instance) instance->selectBlock(block);
}
void BoardControl::Spin() {
    // generating holds the id of the running spin routine, 0 when there is none, so a second press
    // during a spin is ignored.
    if (!instance || instance->generating != 0) return;
    tutorial::Tutorial::OnSpin();
    instance->spinAbandoned_ = false;
    instance->generating = instance->startRoutine(instance->generateRandom());
}
void BoardControl::SetState(GameState state, bool smooth) {
    if (instance) instance->setState(state, smooth);
}
GameState BoardControl::State() { return instance ? instance->_state : GameState::Standby; }
void BoardControl::StartGame(std::optional<std::string> challengeID) {
    if (!instance) return;
    instance->challengeID_ = std::move(challengeID);
    instance->startGame();
}
void BoardControl::RestartGame() {
    if (instance) instance->restartGame();
}
const BlockColor* BoardControl::GetColor(BlockState state) { return instance ? FindBlockColor(instance->colors, state) : nullptr; }
bool BoardControl::TileSelected() { return instance && instance->lastBox != nullptr; }
bool BoardControl::IsGenerating() { return instance && instance->generating != 0; }
int BoardControl::InitialDailyScore() { return instance ? instance->initialDailyScore : todayScoreOfUser(); }
bool BoardControl::IsQuitPopupActive() { return instance && instance->quitPopup; }
void BoardControl::CancelQuit() {
    if (instance) instance->quitPopup = false;
}
int BoardControl::BonusPoints(int score) { return HomeBonusZoneControl::GetBonusZonePoints(score, -1).points; }

void BoardControl::setScore(int value) {
    // The event is raised even when the value stays the same, so listeners must cope with repeats.
    _score = value;
    OnScoreChange.raise();
}

int BoardControl::CurrentDailyScore() const {
    // roundCounted is unset until the server says something, and unset is not equal to false, so a
    // round counts unless it was refused. With 120 points at the start, a score of 10 and a bonus
    // of 5 this gives 135; for a refused round it stays 120.
    if (roundCounted == false) return initialDailyScore;
    return initialDailyScore + _score + BonusPoints(_score);
}

// ---- creation and start ---------------------------------------------------------------------

void BoardControl::configure(const json& values) {
    if (values.has("colors")) colors = ReadBlockColors(values.getArray("colors"));
}

void BoardControl::awake() {
    // Set before anything else because the slots get their colours through the static GetColor,
    // which returns null without an instance.
    instance = this;
    SetAmbientOrigin(time());
    Node& root = node();
    if (Node* v = root.findOptional("Version")) {
        if (auto* t = v->getComponent<scene::Text>()) {
            const AppSettings& s = Game::settings();
            // Only the last two digits of the build are shown: 1234 appears as 34.
            t->setText("v" + s.version + "<size=40%> </size><size=80%>(" + std::to_string(s.build % 100) + ")</size>");
        }
    }
    // The slots, in slot order, linked to their neighbours.
    std::vector<BlockControl*> found;
    bindChild(kBlocksPanel)->getComponentsInChildren(found);
    std::sort(found.begin(), found.end(), [](BlockControl* a, BlockControl* b) { return a->slotNumber() < b->slotNumber(); });
    int n = 0;
    for (BlockControl* b : found) {
        // Other BlockControls under the panel, whose names are not slot numbers, are passed over.
        if (b->slotNumber() < 1 || b->slotNumber() > SLOTS) continue;
        blocks[static_cast<std::size_t>(b->slotNumber() - 1)] = b;
        ++n;
    }
    // The rest of the class indexes blocks without null checks, so a layout with another number of
    // slots is stopped here.
    if (n != SLOTS) throw scene::SceneError("the board needs the 33 slots \"1\" to \"33\" under BlocksPanel, found " + std::to_string(n));
    for (int i = 0; i < SLOTS; ++i) {
        BlockControl* b = blocks[static_cast<std::size_t>(i)];
        b->awake();  // its parts are needed before the first state is set
        b->prev = i > 0 ? blocks[static_cast<std::size_t>(i - 1)] : nullptr;
        b->next = i + 1 < SLOTS ? blocks[static_cast<std::size_t>(i + 1)] : nullptr;
    }
    playingCanvas_ = bindChild(kPlaying);
    gameOverCanvas_ = bindChild(kGameOver);
    gameOverScore_ = bindChild(kGameOverScore)->getComponent<scene::Text>();
    // The undo count sits with the buttons, or in the header where the layout puts it there.
    Node* undos = root.findOptional("Playing/Buttons/Undos");
    if (!undos) undos = &root.find("Header/Undos");
    undoCount_ = undos->find("Count").getComponent<scene::Text>();
    jackpotTitle_ = bindChild(kJackpotTitle)->getComponent<scene::Text>();
    jackpotValue_ = bindChild(kJackpotValue)->getComponent<scene::Text>();
    overlay_ = root.findOptional("Overlay");
    if (overlay_) overlay_->setActive(false);
    gameOverCanvas_->setActive(true);
    if (Node* h = bindChild(kHints)) hintsToggle_ = h->getComponent<scene::Toggle>();
    if (Node* h = bindChild(kHighlights)) highlightsToggle_ = h->getComponent<scene::Toggle>();
    if (hintsToggle_) events_ += hintsToggle_->onValueChanged.subscribe([this](bool on) { SetHints(on); });
    if (highlightsToggle_) events_ += highlightsToggle_->onValueChanged.subscribe([this](bool on) { SetHighlights(on); });
    if (Node* b = bindChild(kEndGame))
        events_ += b->getComponent<scene::Button>()->onClick.subscribe([this] { EndGame(); });
    if (auto* button = undos->getComponent<scene::Button>()) events_ += button->onClick.subscribe([this] { OpenUndo(); });
    events_ += Game::OnUndoUpdate.subscribe([this] { updateUndo(); });
    applySettingsToggles();
    bindPanelButtons();
    for (BlockControl* b : blocks) b->SetState(BlockState::None);
}

void BoardControl::applySettingsToggles() {
    if (hintsToggle_) hintsToggle_->setIsOnWithoutNotify(SuggestionEnabled());
    if (highlightsToggle_) highlightsToggle_->setIsOnWithoutNotify(HighlightsEnabled());
}

void BoardControl::start() {
    // A signed-in user's payload is applied before init, which reads today's score from it.
    if (Game::payload().user && Game::payload().user->id > 0) ConnectionEffects::current().SetPayload(Game::payload());
    init(false);
    updateUndo();
    if (gameOverScore_) gameOverScore_->setText(std::to_string(_score));
    _state = GameState::Standby;
    // setState ignores a change to the current state, so the detour through GameOver makes the
    // step to Standby a real one that shows the playing canvas and raises OnStateChange.
    setState(GameState::GameOver, false);
    setState(GameState::Standby, false);
    BigBlockControl::Set("", "", BlockState::Selected);
    BigBlockControl::Hide();
    events_ += OnSuggestionChange.subscribe([this] { rebuildSuggestions(); });
    checkOnlineStatus();
    challengeID_ = ChallengeHandOver::Take();
    if (std::optional<ChallengeInfo> info = ChallengeHandOver::TakeInfo(); info && challengeID_)
        BoardChallengeControl::SetChallenge(*info);
    // The same condition under which checkOnlineStatus has just opened its dialog; starting a
    // round behind it would be pointless.
    if (!Game::online() && Game::payload().game) return;  // the sign-in dialog takes over
    startGame();
}

void BoardControl::onDestroy() {
    *alive_ = false;
    events_.clear();
    // Another board may already have taken over the pointer in its awake; only the current owner
    // clears it.
    if (instance == this) instance = nullptr;
}

void BoardControl::updateUndo() {
    if (undoCount_) undoCount_->setText(std::to_string(Game::userUndos()));
}

void BoardControl::spinButton(bool enabled, const char* label) {
    ScoreButtonControl::setButtonEnabled(enabled);
    if (label) ScoreButtonControl::SetButtonLabel(label);
}

// ---- reset and rounds -----------------------------------------------------------------------

void BoardControl::init(bool spin) {
    // Empties the board and forgets the game. Without a game the next spin opens a new one instead
    // of asking for another number, so nothing is requested from the server here.
    Game::data.gameID.reset();
    lastBox = nullptr;
    // -1 marks an empty slot in numberArray, whereas 0 in currentNumber means there is no number
    // to place.
    numberArray.fill(-1);
    suggestionValues.fill(0);
    BigBlockControl::Set("", "");
    BigBlockControl::Hide();
    HeaderControl::StopHeaderAnimation();
    initialDailyScore = todayScoreOfUser();
    // Unset rather than false: the new round counts towards the day until the server says
    // otherwise.
    roundCounted.reset();
    BigBlockControl::Set("?", "");
    currentNumber = 0;
    // Zero-based slot indexes, with -1 for no mark on that side.
    lostBoxBefore = lostBoxAfter = -1;
    setScore(0);
    if (gameOverScore_) gameOverScore_->setText("0");
    speedUsed = false;
    undoUsed = 0;
    undoRequired = 0;
    UndoControl::ResetRound();
    freeSpeedPlay = false;
    freeSpeedPlayAtScore = -1;
    speedRunning = false;
    SpeedPlayTimer = {};
    if (WinProcess::instance) WinProcess::instance->node().setActive(false);
    if (spin) BigBlockControl::AnimateBlock(true);
    for (BlockControl* b : blocks) b->SetState(BlockState::None);
    if (jackpotTitle_) jackpotTitle_->setText("");
    if (jackpotValue_) jackpotValue_->setText("");
    JackpotBanner::OnBoardReset();
}

void BoardControl::countRound() {
    // This counter includes tutorial rounds, unlike the stored one below.
    ++roundsStarted_;
    // The device's count of rounds started (the tutorial's aside), which paces the interstitials:
    // a round starts here only, never on a reset of the board.
    if (inTutorial()) return;
    Preferences& prefs = Preferences::current();
    prefs.setInt(GLOBAL_GAME_COUNT, prefs.getInt(GLOBAL_GAME_COUNT, 0) + 1);
    prefs.save();
}

void BoardControl::startGame() {
    Log::log("startGAME");
    setScore(0);
    BonusZoneControl::Reset();
    if (!inTutorial()) HeaderControl::ShowHeaderTitle(true);
    ScoreButtonControl::HidePlayButton();
    if (!challengeID_) tutorial::Tutorial::Start();  // a challenge round is dealt by the server
    // The order matters from here on: init empties numberArray, the tutorial then puts its own
    // tiles in, and rebuildSuggestions counts and shows the result.
    init(false);
    if (inTutorial()) prepareTutorialBoard();
    countRound();
    rebuildSuggestions();
    setState(GameState::Playing, false);
    spinButton(true, ScoreButtonControl::SPIN);
    OnScoreChange.raise();
}

// Like startGame, but for a board that may be in mid-round or have dialogs open: those are closed
// first and the bonus zone goes back to index 0. A round already in the Playing state stays in it,
// since setState then does nothing.
void BoardControl::restartGame() {
    PopupWindow::CloseAll();
    Game::data.gameID.reset();
    setScore(0);
    BonusZoneControl::Reset();
    if (!challengeID_) tutorial::Tutorial::Start();
    init(false);
    if (inTutorial()) prepareTutorialBoard();
    countRound();
    rebuildSuggestions();
    setState(GameState::Playing, false);
    BonusZoneControl::SetZoneIndex(0);
    spinButton(true, ScoreButtonControl::SPIN);
    OnScoreChange.raise();
}

void BoardControl::PlayButton() {
    SoundManager::PlayClick();
    startGame();
}

void BoardControl::SetHighlights(bool on) {
    SoundManager::PlayClick();
    SetHighlightsActive(on, true);
}

void BoardControl::SetHints(bool on) {
    SoundManager::PlayClick();
    SetSuggestionsActive(on, true);
}

void BoardControl::EndGame() {
    SoundManager::PlayClick();
    // Refused during a spin, whose answer would otherwise arrive in a round that is already
    // ending.
    if (_state != GameState::Playing || generating != 0) return;
    setState(GameState::GameWillEnd, true);
    startRoutine(invokeSummary());
}

// ---- placement ------------------------------------------------------------------------------

void BoardControl::leaveToStartUp(const std::string& why) {
    Log::warning(why);
    ConnectionEffects::current().LoadScene("splash");
}

// Handles a tap in order: nothing to place, illegal slot, taking the tile back, occupied slot, and
// finally placing or moving the tile. Until the next spin the tile is provisional and can be moved
// freely among the legal slots. The block must be one of the board's own slots, since its number
// is used as an index unchecked.
void BoardControl::selectBlock(BlockControl& block) {
    if (_state != GameState::Playing) return;
    if (!Game::online()) {
        Log::log("GAME OFFLINE");
        leaveToStartUp("the board was tapped without a signed-in user: back to sign-in");
        return;
    }
    if (currentNumber == 0) {
        // Nothing to place: the tap still answers.
        SoundManager::PlayClick();
        return;
    }
    const int index = block.slotNumber() - 1;
    const int held = numberArray[static_cast<std::size_t>(index)];
    const bool inRange = lowestIndex <= index && index <= highestIndex;
    // A slot holding the current number passes this test, because it may be the tile just placed,
    // which a second tap takes back.
    if (!inRange || (held != -1 && held != currentNumber)) {
        SoundManager::PlayClip(Clip::TileDeselect, 1.f);
        block.Refuse();
        return;
    }
    if (&block == lastBox) {
        // Take the tile back.
        SoundManager::PlayClip(Clip::TileDeselect, 1.f);
        numberArray[static_cast<std::size_t>(index)] = -1;
        // The round's first number was noted as initialValue when it was placed; taking it back
        // undoes that.
        if (currentNumber == Game::data.initialValue) Game::data.initialValue = 0;
        lastBox = nullptr;
        BigBlockControl::Set(std::to_string(currentNumber), "?");
        spinButton(false, ScoreButtonControl::PLACE);
        rebuildSuggestions();
        return;
    }
    // Reached when an earlier tile has the same number as the current one: it is final and cannot
    // be taken back.
    if (block.isSelected()) {
        SoundManager::PlayClip(Clip::TileDeselect, 1.f);
        block.Refuse();
        return;
    }
    SoundManager::PlayClip(Clip::TileSelect, 1.f);
    BigBlockControl::Set(std::to_string(currentNumber), block.number());
    numberArray[static_cast<std::size_t>(index)] = currentNumber;
    if (Game::data.initialValue == 0) Game::data.initialValue = currentNumber;
    // Moving a tile: its previous slot is emptied, which has to happen before lastBox is replaced.
    if (lastBox) numberArray[static_cast<std::size_t>(lastBox->slotNumber() - 1)] = -1;
    lastBox = &block;
    rebuildSuggestions();
    // After the rebuild, which has made the slot Selected and its tile visible.
    block.FlyFrom(BigBlockControl::CanvasCenter());
    OnBlockSelected.raise();
    // The rebuild has just recounted the score, so this is the tile that fills the board. No
    // choice is left, and the spin that reports it starts by itself.
    if (_score == SLOTS) {
        Spin();
        return;
    }
    spinButton(true, ScoreButtonControl::SPIN);
}

void BoardControl::calculateLowHighValues() {
    const rules::LegalRange r = rules::calculateLowHighValues(numberArray, currentNumber);
    lowestIndex = r.lowestIndex;
    highestIndex = r.highestIndex;
    Log::log("high=" + std::to_string(highestIndex) + " low=" + std::to_string(lowestIndex));
}

// Brings score, hints, legal range and slot states in line with numberArray and currentNumber.
// Call it after changing either. It overwrites Lost marks as well, so checkLose has to come after
// it.
void BoardControl::rebuildSuggestions() {
    setScore(rules::filledCount(numberArray));
    if (gameOverScore_) gameOverScore_->setText(std::to_string(_score));
    suggestionValues = SuggestionSimple() ? StaticLadder(numberArray) : DynamicLadder(numberArray);
    calculateLowHighValues();
    if (inTutorial() && !tutorial::Tutorial::RangeShown()) {
        // Before the tutorial asks for it, no slot is legal (nor highlighted).
        lowestIndex = SLOTS;
        highestIndex = -1;
    }
    for (int i = 0; i < SLOTS; ++i) {
        BlockControl* b = blocks[static_cast<std::size_t>(i)];
        b->setValue(std::to_string(suggestionValues[static_cast<std::size_t>(i)]));
        BlockState s = BlockState::None;
        // A filled slot wins over the legal range, and with currentNumber at 0 nothing is
        // highlighted.
        if (numberArray[static_cast<std::size_t>(i)] != -1) s = BlockState::Selected;
        else if (currentNumber != 0 && lowestIndex <= i && i <= highestIndex) s = BlockState::Highlighted;
        b->SetState(s);
    }
}

// Tests whether the number still fits and marks the slots that block it. It does not end the
// round; that is up to the caller. A number below slot 1 has both marks at index 0, and one above
// slot 33 has its first mark at index 32.
bool BoardControl::checkLose(int newNumber) {
    Log::log("Next Number " + std::to_string(newNumber));
    const rules::LoseResult r = rules::checkLose(numberArray, newNumber);
    if (!r.lost) return false;
    lostBoxBefore = r.lostBoxBefore;
    lostBoxAfter = r.lostBoxAfter;
    if (r.lostBoxBefore == 0 && r.lostBoxAfter == 0) Log::log("LOSE: Lower than box 1 (" + std::to_string(numberArray[0]) + ")");
    else if (r.lostBoxBefore == SLOTS - 1) Log::log("LOSE: Greater than box 33 (" + std::to_string(numberArray[SLOTS - 1]) + ")");
    setLoseBlocks();
    return true;
}

void BoardControl::setLoseBlocks() {
    if (currentNumber != 0) {
        BigBlockControl::Set(std::to_string(currentNumber), "x");
        // A side with -1 has no neighbour to mark. When both indexes are the same, the slot is
        // simply set twice.
        if (lostBoxBefore >= 0) blocks[static_cast<std::size_t>(lostBoxBefore)]->SetState(BlockState::Lost);
        if (lostBoxAfter >= 0) blocks[static_cast<std::size_t>(lostBoxAfter)]->SetState(BlockState::Lost);
    } else {
        BigBlockControl::Set("?", "x");
    }
    SoundManager::PlayClip(Clip::BadAnswer, 1.f);
}

// ---- states ---------------------------------------------------------------------------------

void BoardControl::setState(GameState state, bool smooth) {
    if (state == _state) return;
    // Stored before the routines start, because the undo offer and gameOver compare _state to see
    // whether they still apply.
    _state = state;
    switch (state) {
        case GameState::Standby:
        case GameState::Playing:
            startRoutine(fade(playingCanvas_, gameOverCanvas_, smooth, 0));
            break;
        case GameState::NoMoves:
            startRoutine(openUndoOffer(smooth));
            break;
        case GameState::GameWillEnd:
            startRoutine(fade(gameOverCanvas_, playingCanvas_, smooth, smooth ? 0.25 : 0));
            break;
        // No fade here: GameWillEnd has already brought in the game over canvas.
        case GameState::GameOver:
            break;
    }
    BigBlockControl::Transition(smooth);
    OnStateChange.raise();
}

// Swaps two canvases, at once or in a cross-fade. Alpha moves by 2 a second, so the fade takes
// half a second.
Routine BoardControl::fade(Node* to, Node* from, bool smooth, double delay) {
    if (delay > 0) co_await seconds(delay);
    if (to == gameOverCanvas_) SoundManager::PlayClip(Clip::GameOver, 1.f);
    if (!smooth) {
        to->setActive(true);
        setAlpha(to, 1);
        from->setActive(false);
        co_return;
    }
    to->setActive(true);
    float a = 0;
    setAlpha(to, 0);
    while (a < 1) {
        a = std::min(1.f, a + 2.f * static_cast<float>(deltaTime()));
        setAlpha(to, a);
        setAlpha(from, 1 - a);
        co_await nextFrame();
    }
    from->setActive(false);
    // The hidden canvas gets full alpha back, so it is not transparent when it is next activated.
    setAlpha(from, 1);
}

// ---- the spin -------------------------------------------------------------------------------

Routine BoardControl::generateRandom() {
    // Gets the next number from one of three sources, the tutorial, the running game or a newly
    // opened game, and collects the answer in one SpinResult. The shared part below then shows the
    // number and branches on the status. Each early return has to reset generating, directly or
    // through stopNumberRequest, or Spin would stay blocked.
    SpinResult result;
    // Clearing the number removes the highlights and makes taps harmless while waiting. lastBox is
    // kept, since its slot is still to be sent.
    currentNumber = 0;
    lostBoxBefore = lostBoxAfter = -1;
    // On a full board this spin only reports the last tile, so there is no new number to announce
    // and the display stays.
    if (_score < SLOTS) {
        BigBlockControl::Set("?", "");
        rebuildSuggestions();
        if (!Game::online()) {
            Log::error("GAME NOT ONLINE OR GAME ID NULL");
            generating = 0;
            generatingTimer = 0;
            startRoutine(gameOver(true));
            Log::error("GAME OVER!!!");
            co_return;
        }
        BigBlockControl::AnimateBlock(true);
    }
    result.totalscore = CurrentDailyScore();
    // Dialog callbacks can outlive the board; the weak pointer lets them notice that it is gone.
    std::weak_ptr<bool> alive = alive_;

    if (inTutorial()) {
        // The tutorial round deals on the device.
        co_await seconds(1.0);
        const tutorial::LocalNumber n = tutorial::Tutorial::NextNumber(numberArray);
        result.gamestatus = n.status;
        result.number = n.number;
    } else if (Game::data.hasGame()) {
        std::optional<int> tile;
        // The slot of the tile just placed travels with the request. After an undo there is none,
        // and the field stays empty.
        if (lastBox) tile = lastBox->slotNumber();
        // Arms the watchdog in lateUpdate; 0 disarms it. Opening a new game does not arm it.
        generatingTimer = time() + NUMBER_TIMEOUT;
        bool answered = false;
        co_await NumberExchange::requestNumber(
            tile,
            [&result, &answered](NumberAnswer a) {
                answered = true;
                result.gamestatus = a.status;
                result.speedend = a.endtime;
                result.freespeed = a.free;
                result.number = a.num;
                result.required = a.undoable;
                result.totalscore = a.score;
                result.todayrank = a.rank;
                result.ranking = std::move(a.r);
                result.counted = a.counted;
                result.at = a.at;
                if (a.leaderChanged) IngameScores::RefreshTopLeaderboards();
                Log::log("New Current Number" + std::to_string(a.num));
            },
            [this] { spinAbandoned_ = true; });
        generatingTimer = 0;
        if (!answered || spinAbandoned_) {
            stopNumberRequest();
            co_return;
        }
        OnNumberGenerated.raise(result.gamestatus);
    } else {
        // Shared with the callback, so an answer that arrives after this routine has ended still
        // writes to valid memory.
        auto done = std::make_shared<bool>(false);
        auto response = std::make_shared<ConnectionResponse>();
        Connection::StartNewGame(challengeID_, [done, response](ConnectionResponse r) {
            *response = std::move(r);
            *done = true;
        }, false);
        UntilWait delivered = untilOwning([done] { return *done; });
        co_await delivered;
        const GameData* game = response->dataAs<GameData>();
        // No game data means the request failed. The board is unchanged, and with generating back
        // at 0 the next press tries again.
        if (!game) {
            SoundManager::PlayClip(Clip::TileDeselect, 1.f);
            BigBlockControl::AnimateBlock(false);
            BigBlockControl::Hide();
            PopupWindowControl::ShowSimpleDialog("Sorry", response->message.value_or(Connection::MSG_CONNECTION), [alive] {
                SoundManager::PlayClick();
                if (alive.expired()) return;
                ScoreButtonControl::setButtonEnabled(true);
                OnScoreChange.raise();
            }, "Okay", PopupWindowControl::NEW_INSTANCE);
            // Put away with the back key, the dialog must not leave the round without a button.
            ScoreButtonControl::setButtonEnabled(true);
            generating = 0;
            co_return;
        }
        // Making the game closed any round left open (on an earlier launch, say): the day total
        // starts from the server's figure, which counts it.
        if (Game::data.todayScore) initialDailyScore = *Game::data.todayScore;
        result.gamestatus = GAME_PLAYING;
        result.number = Game::data.initialValue;
        result.totalscore = initialDailyScore;
        // The first number can come with the tile-ending-in-33 offer.
        if (Game::data.speedPlay != std::chrono::system_clock::time_point{}) {
            result.speedend = Game::data.speedPlay;
            result.at = AnswerTime{Game::data.answeredAt, Game::data.serverTime};
        }
        OnGameStart.raise();
    }

    // The number stays hidden while the button is held, and a moment longer for suspense.
    while (ScoreButtonControl::isPressed) co_await nextFrame();
    if (!inTutorial()) co_await seconds(0.5);

    tutorial::Tutorial::OnSpinEnd();
    BigBlockControl::AnimateBlock(false);
    currentNumber = result.number;
    BigBlockControl::Set(std::to_string(currentNumber), "?");
    // From here on the previous tile is final: a tap on it no longer counts as taking it back.
    lastBox = nullptr;
    undoRequired = result.required;
    // Cleared before the routine ends, so the waits further down do not count as a running spin.
    generating = 0;
    generatingTimer = 0;
    // There is nothing to spin for until selectBlock has placed the new number.
    ScoreButtonControl::setButtonEnabled(false);

    // Speed play: a granted free play becomes pending, a running one's end is taken over, an
    // offer opens.
    SpeedPlayControl::TakeAnswer(result.freespeed, result.speedend, result.at);

    // What the server said of this round's place on the day holds for the rest of the round (a
    // spin after an undo says nothing of it).
    if (result.counted) roundCounted = result.counted;
    // After roundCounted is updated, because CurrentDailyScore depends on it. The summary is
    // prepared on each spin and shown only when the round ends.
    NewGameOverControl::SetSummary(summaryEndType(result.gamestatus), InitialDailyScore(), CurrentDailyScore(), result.todayrank,
                                   result.ranking);

    switch (result.gamestatus) {
        case GAME_PLAYING:
            rebuildSuggestions();
            // While speed play has an end time, a number that does not fit is no loss: its
            // neighbours are marked, and the button stays on spin so the player can draw again.
            if (result.speedend && checkLose(currentNumber)) {
                spinButton(true, ScoreButtonControl::SPIN);
                OnScoreChange.raise();
            } else {
                ScoreButtonControl::SetButtonLabel(ScoreButtonControl::PLACE);
                SoundManager::PlayClip(Clip::Highlight, 1.f);
            }
            break;
        case GAME_WIN:
            startRoutine(gameWin());
            break;
        default:
            rebuildSuggestions();
            checkLose(currentNumber);
            // These statuses are final, so the round ends without an undo offer and the summary
            // follows after three seconds. The other losses go to NoMoves, where an undo can still
            // save the round.
            if (result.gamestatus == GAME_END || result.gamestatus == GAME_END_HIGHSCORE || result.gamestatus == GAME_END_JACKPOT) {
                startRoutine(gameOver(true));
                co_await seconds(3);
                NewGameOverControl::Show();
            } else {
                startRoutine(gameOver(false));
            }
            break;
    }
}

void BoardControl::stopNumberRequest() {
    // The exchange closed the dialogs and told the player; the same tile goes with the next spin.
    generating = 0;
    generatingTimer = 0;
    BigBlockControl::AnimateBlock(false);
    BigBlockControl::Set("?", lastBox ? lastBox->number() : "");
    // currentNumber was cleared when the spin began, so the tile's number is read from the array:
    // 412 placed in slot 14 shows as 412 with 14 again.
    if (lastBox) BigBlockControl::Set(std::to_string(numberArray[static_cast<std::size_t>(lastBox->slotNumber() - 1)]), lastBox->number());
    spinButton(true, ScoreButtonControl::SPIN);
}

void BoardControl::lateUpdate() {
    // A spin with no answer long after the exchange's own deadline: give the button back.
    if (generating != 0 && generatingTimer > 0 && time() > generatingTimer + 2.0) {
        // The routine is stopped first, while generating still holds its id; stopNumberRequest
        // then sets it to 0.
        routines().stop(generating);
        PopupWindow::CloseAll();
        PopupWindowControl::ShowSimpleDialog("Sorry", NumberExchange::MSG_NO_NUMBER, nullptr, "Okay", PopupWindowControl::NONE);
        stopNumberRequest();
    }
}

// ---- the end of a round ---------------------------------------------------------------------

Routine BoardControl::gameOver(bool forceGameOver) {
    // Speed play and its ticking end with the round, whichever way it ends.
    speedRunning = false;
    SpeedPlayTimer = {};
    SoundManager::StopTickSound();
    if (forceGameOver || inTutorial()) {
        Log::log("GAME OVER");
        setState(GameState::GameWillEnd, true);
    } else {
        Log::log("NO MOVES");
        setState(GameState::NoMoves, true);
    }
    ScoreButtonControl::setButtonEnabled(false);
    while (_state == GameState::NoMoves) co_await nextFrame();
    // The wait ends when something else changes the state: settleUndo returns to Playing and the
    // round goes on, while endRoundFromOffer moves to GameWillEnd and the last step to GameOver
    // follows.
    if (_state == GameState::Playing) {
        ScoreButtonControl::setButtonEnabled(true);
    } else {
        setState(GameState::GameOver, true);
    }
}

Routine BoardControl::gameWin() {
    speedRunning = false;
    SpeedPlayTimer = {};
    SoundManager::StopTickSound();
    ScoreButtonControl::setButtonEnabled(false);
    BigBlockControl::Set("33", "");
    ScoreButtonControl::SetButtonLabel("");
    co_await seconds(2);
    SoundManager::PlayClip(Clip::Win, 1.f);
    co_await seconds(1);
    // Replaces the summary set by the spin.
    NewGameOverControl::SetSummary(GAME_WIN, InitialDailyScore(), CurrentDailyScore(), 1, std::nullopt);
    // The callback is in place before the node is activated, so the summary cannot be missed at
    // the end of the celebration. Without a WinProcess the summary opens directly.
    WinProcess::SetCallback([] { NewGameOverControl::Show(); });
    if (WinProcess::instance) WinProcess::instance->node().setActive(true);
    else NewGameOverControl::Show();
}

Routine BoardControl::invokeSummary() {
    // Long enough for the smooth change to the game over canvas, which takes 0.25 seconds of delay
    // and 0.5 of fading.
    co_await seconds(1.3);
    NewGameOverControl::Show();
}

// ---- the undo (the offer, the shop and the rescues live in game/undo/) ----------------------

Routine BoardControl::openUndoOffer(bool smooth) {
    if (smooth) co_await seconds(0.25);
    co_await seconds(0.7);
    // The state may have changed during the wait of up to 0.95 seconds; an offer would then come
    // too late.
    if (_state != GameState::NoMoves) co_return;
    if (inTutorial()) {
        setState(GameState::GameWillEnd, true);
        co_return;
    }
    // False means that no offer was opened, so nobody else would end the round.
    if (!UndoControl::OfferOnNoMoves()) endRoundFromOffer();
}

void BoardControl::endRoundFromOffer() {
    // Does nothing once the round has left NoMoves, so a late or repeated call cannot open a
    // second summary.
    if (_state != GameState::NoMoves) return;
    setState(GameState::GameWillEnd, true);
    startRoutine(invokeSummary());
}

// Puts the board back into play after an undo, from numberArray as it stands. With lastBox cleared
// the next spin sends no tile, and the change to Playing releases the waiting gameOver routine.
void BoardControl::settleUndo() {
    undoRequired = 0;
    currentNumber = 0;
    lastBox = nullptr;
    lostBoxBefore = lostBoxAfter = -1;
    BigBlockControl::Set("?", "");
    rebuildSuggestions();
    setState(GameState::Playing, true);
    spinButton(true, ScoreButtonControl::SPIN);
    OnScoreChange.raise();
}

void BoardControl::OpenUndo() { UndoControl::OnBoardUndoButton(); }

// ---- online check and leaving ---------------------------------------------------------------

void BoardControl::checkOnlineStatus() {
    if (Game::online() || !Game::payload().game) return;
    Log::warning("GAME PAYLOAD= (no signed-in user)");
    ScoreButtonControl::setButtonEnabled(false);
    const GamePayload& g = *Game::payload().game;
    // Title and message are copied out of the payload before Game::DeleteAll runs below.
    const std::string title = g.isOnline ? g.isOnline->title : std::string();
    const std::string message = g.isOnline && !g.isOnline->message.empty() ? g.isOnline->message : std::string(MSG_OFFLINE);
    // Every preference goes, and with them the settings held in memory: start-up then begins
    // afresh, as a new launch of the application would.
    Game::DeleteAll();
    std::weak_ptr<bool> alive = alive_;
    PopupWindowControl::ShowSimpleDialog(title, message, [this, alive] {
        if (alive.expired()) return;
        leaveToStartUp("QUIT");
    }, "Okay", PopupWindowControl::NONE);
    // Leaves after five seconds even if the dialog is not answered. The board is passed as an
    // argument because a coroutine copies its parameters into its frame, whereas captures would be
    // lost with the temporary lambda.
    startRoutine([](BoardControl* self) -> Routine {
        co_await seconds(5);
        self->leaveToStartUp("QUIT");
    }(this));
}

void BoardControl::quitGame() {
    // The round is already over, so there is nothing to confirm.
    if (_state == GameState::GameWillEnd || _state == GameState::GameOver) {
        SoundManager::PlayClick();
        quitPopup = false;
        GameplaySceneControl::BackToMainMenu();
        return;
    }
    // A question put away with the back key leaves the flag set: ask again then.
    if (quitPopup && PopupWindow::IsVisible()) return;
    quitPopup = true;
    std::weak_ptr<bool> alive = alive_;
    PopupWindowControl::ShowDualDialog(
        "Return To Main Menu",
        inTutorial() ? "Are you sure you want\nto exit the tutorial?" : "Are you sure you want\nto end this game?",
        [this, alive] {
            SoundManager::PlayClick();
            if (!alive.expired()) quitPopup = false;
        },
        [this, alive] {
            if (!alive.expired()) openMainMenu();
        },
        "Cancel", "Okay", PopupWindowControl::NEW_INSTANCE);
}

void BoardControl::openMainMenu() {
    quitPopup = false;
    SoundManager::PlayClick();
    GameplaySceneControl::BackToMainMenu();
}

}  // namespace zorvex::board
