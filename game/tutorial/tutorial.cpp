/*
 * Walks a new player through a scripted round, one step at a time, and also shows single
 * information pages outside that round. The current step is held as its text in currText; IndexOf
 * turns it into a number, and advance() uses that number to set up the following step. Taps, block
 * choices, the end of a spin and closed panels lead to PlayNextTutorial, which passes on to
 * advance(). Controls the player needs are lifted above the backdrop with raise() and put back
 * with lower(), while update() moves the window and watches input. beginRound() starts the round,
 * and end() restores the player's settings and records that the tutorial is done.
 */
#include "game/tutorial/tutorial.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/dialogs/popup_window.h"
#include "app/dialogs/popup_window_control.h"
#include "app/dialogs/tutorial_flag.h"
#include "app/settings/preference_keys.h"
#include "app/settings_screen/settings_control.h"
#include "app/settings_screen/tutorial_hooks.h"
#include "app/sound/sound_manager.h"
#include "game/board/block_control.h"
#include "game/board/board_control.h"
#include "game/session/game.h"
#include "game/summary/gameplay_scene_control.h"
#include "game/views/bonus_zone_control.h"
#include "game/views/header_control.h"
#include "game/views/ingame_scores.h"
#include "game/views/jackpot_banner.h"
#include "game/views/score_button_control.h"
#include "net/ads/ad_manager.h"
#include "net/connection/connection_effects.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::tutorial {

using board::BoardControl;
using board::GameState;
using scene::Node;

namespace {

// The steps in order; a step's number is its place here (there is no step 5).
struct Step {
    int number;
    const char* id;
};
const std::string& stepText(int number);

// Builds the page as rich text, one entry per zone. Sprite n goes with sentences[n - 1], so n = 4
// pairs sprite 4 with the 250 point sentence. The array and the loop bound must change together.
std::string bonusZonePage() {
    static const char* sentences[] = {
        "Doubles your points for the round.",
        "Triples your points for the round.",
        "Quadruples your points for the round.",
        "The greater of 250 points or enough points to move you 25% of the way toward first place.",
        "The greater of 500 points or enough points to move you 50% of the way toward first place.",
        "The greater of 1,000 points or enough points to move you 75% of the way toward first place.",
        "You will earn the greater of 2,500 points or enough points to move you into first place immediately by one point.",
    };
    std::string s = "Reaching <color=#e70><b>Bonus Zones</b></color>\nwill earn you bonuses!\n<align=left>\n";
    for (int n = 1; n <= 7; ++n) {
        if (n > 1) s += "<size=30%> </size>\n";
        s += "<voffset=-0.2em><size=250%><sprite=" + std::to_string(n) + "></size></voffset> \u2022<indent=18%><line-height=80%>" +
             sentences[n - 1] + "</line-height></indent>\n";
    }
    return s + "</align>";
}

struct StepEntry {
    std::string text;
    const char* id;
};
const std::vector<StepEntry>& steps() {
    // Index = step number; entry 5 is the gap.
    static const std::vector<StepEntry> table = {
        {"", ""},
        {Tutorial::TUTORIAL1_1, "TUTORIAL1_1"},
        {Tutorial::TUTORIAL2_BUTTON_NEXT, "TUTORIAL2_"},
        {Tutorial::TUTORIAL2_1_SELECT_TO_CONTINUE, "TUTORIAL2_1"},
        {Tutorial::TUTORIAL3_SELECT_WILL_ENABLE_SPIN, "TUTORIAL3"},
        {"", ""},
        {Tutorial::TUTORIAL4_1, "TUTORIAL4_1"},
        {Tutorial::TUTORIAL4_2_SELECT_WILL_ENABLE_SPIN, "TUTORIAL4_2"},
        {Tutorial::TUTORIAL4_3, "TUTORIAL4_3"},
        {Tutorial::TUTORIAL_5_1, "TUTORIAL5_1"},
        {Tutorial::TUTORIAL_5_2, "TUTORIAL5_2"},
        {Tutorial::TUTORIAL_6_1, "TUTORIAL6_1"},
        {Tutorial::TUTORIAL_6_2, "TUTORIAL6_2"},
        {Tutorial::TUTORIAL_6_3, "TUTORIAL6_3"},
        {Tutorial::TUTORIAL8_1, "TUTORIAL8_1"},
        {Tutorial::TUTORIAL_8_2, "TUTORIAL8_2"},
        {Tutorial::TUTORIAL8_5, "TUTORIAL8_5"},
        {Tutorial::TUTORIAL9_1, "TUTORIAL9_1"},
        {Tutorial::TUTORIAL9_3, "TUTORIAL9_3"},
        {Tutorial::TUTORIAL9_5, "TUTORIAL9_5"},
        {Tutorial::TUTORIAL11_2, "TUTORIAL11_2"},
        {Tutorial::TUTORIAL13_1, "TUTORIAL13_1"},
        {Tutorial::TUTORIAL13_2, "TUTORIAL13_2"},
        {Tutorial::TUTORIAL14, "TUTORIAL14"},
    };
    return table;
}
// at() throws on a number outside the table, so a wrong step number fails at once instead of
// reading past the end.
const std::string& stepText(int number) { return steps().at(static_cast<std::size_t>(number)).text; }

Preferences& prefs() { return Preferences::current(); }

// Climbs from the hit node to the root, so a hit on a label inside a button counts as the button,
// and a node counts as under itself. A null hit gives false.
bool isUnder(Node* hit, Node* target) {
    for (Node* n = hit; n; n = n->parent())
        if (n == target) return true;
    return false;
}

}  // namespace

// The table in steps() copies this text on its first call, so steps() must not be called before
// this constant has been initialised.
const std::string Tutorial::TUTORIAL9_5 = bonusZonePage();

// ---- the ring marker ------------------------------------------------------------------------

void TutorialHighlight::awake() { instance = this; }
// The check keeps an old marker that is destroyed late from clearing the pointer of a newer one.
void TutorialHighlight::onDestroy() {
    if (instance == this) instance = nullptr;
}
// x and y are fractions of the parent's size, measured from its zero corner. With a parent of 1000
// by 800, Show(0.5, 0.25) places the ring at (500, 200).
void TutorialHighlight::Show(float x, float y) {
    Node* parent = node().parent();
    const scene::Vec2 size = parent ? parent->worldRect().size() : scene::Vec2{};
    auto& t = node().transform();
    t.anchorMin = t.anchorMax = {0, 0};
    t.anchoredPosition = {x * size.x, y * size.y};
    t_ = 0;
    node().setActive(true);
}
void TutorialHighlight::Hide() { node().setActive(false); }
bool TutorialHighlight::shown() const { return node().activeInHierarchy(); }
void TutorialHighlight::update() {
    // A slow pulse draws the eye.
    t_ += static_cast<float>(deltaTime());
    // The scale swings between 0.92 and 1.08, and one full pulse takes about 1.26 seconds (2 pi /
    // 5).
    const float k = 1.f + 0.08f * std::sin(t_ * 5.f);
    node().transform().localScale = {k, k};
}

// ---- statics --------------------------------------------------------------------------------

bool Tutorial::IsActive() { return instance && instance->running_; }
bool Tutorial::Done() { return prefs().hasKey(prefs::TUTORIAL); }
// The stored key is checked first, so once the tutorial is done this gives DONE_INDEX even while
// an information page is open.
int Tutorial::Index() {
    if (Done()) return DONE_INDEX;
    return instance ? IndexOf(instance->currText) : 0;
}
// Steps are found by comparing their full text, so two steps must not share one text: the lower
// number would win. Empty text gives 0, which also keeps it from matching the gap at 5.
int Tutorial::IndexOf(std::string_view text) {
    if (text.empty()) return 0;
    const auto& t = steps();
    for (std::size_t i = 1; i < t.size(); ++i)
        if (t[i].text == text) return static_cast<int>(i);
    return 0;
}
std::deque<int>& Tutorial::Sequence() {
    static std::deque<int> none;
    return instance ? instance->sequence : none;
}
std::string Tutorial::GetID() const { return steps().at(static_cast<std::size_t>(IndexOf(currText))).id; }
// Outside the tutorial the range counts as shown. During the round it stays hidden until step 3 is
// set up.
bool Tutorial::RangeShown() { return !IsActive() || instance->rangeShown_; }

LocalNumber Tutorial::NextNumber(const rules::Board& board) {
    static std::mt19937 fallback{std::random_device{}()};
    if (!instance) return DrawFitting(board, fallback);
    // The namespace is spelled out because the bare name would find this member function instead
    // of the free one.
    return tutorial::NextNumber(instance->sequence, board, instance->rng_);
}

void Tutorial::PrepareBoard(rules::Board& board) {
    static std::mt19937 fallback{std::random_device{}()};
    std::mt19937& rng = instance ? instance->rng_ : fallback;
    // The reset comes first, since it would wipe the two starting values set below it. The first
    // value is drawn from 480 to 519, both ends included.
    Game::data = GameData{};
    Game::data.initialValue = std::uniform_int_distribution<int>(480, 519)(rng);
    Game::data.initialPosition = 17;
    tutorial::PrepareBoard(board, rng);
}

void Tutorial::Start() {
    // Does nothing when the tutorial is done or its round is already running, so a repeated call
    // does not deal the script again.
    if (!instance || Done() || instance->running_) return;
    instance->beginRound();
}

void Tutorial::OnSpin() {
    if (!IsActive()) return;
    // The board is uncovered while the number spins. OnSpinEnd then brings up whatever follows the
    // current step.
    instance->hideAll();
    instance->disableOverride();
}

void Tutorial::OnSpinEnd() {
    if (IsActive()) instance->PlayNextTutorial(false);
}

// ---- creation -------------------------------------------------------------------------------

void Tutorial::configure(const json& values) {
    // A key that is absent leaves the member's default in place.
    if (values.has("mainMenu")) mainMenu = values.getBoolean("mainMenu");
    if (values.has("windowScale")) windowScale = static_cast<float>(values.getNumber("windowScale"));
}

void Tutorial::awake() {
    instance = this;
    rng_.seed(static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
    baseImage_ = bindChild(kBackdrop);
    window_ = bindChild(kWindow);
    // Components are fetched from these children without a null check, so the layout has to
    // contain the title, message, button, label and highlight nodes.
    titleLabel_ = bindChild(kTitle)->getComponent<scene::Text>();
    titleSeparator_ = bindChild(kSeparator);
    content_ = bindChild(kContent);
    message_ = bindChild(kMessage)->getComponent<scene::Text>();
    closeButton_ = bindChild(kClose);
    button_ = bindChild(kButton);
    buttonText_ = bindChild(kButtonText)->getComponent<scene::Text>();
    continueObj_ = bindChild(kContinue);
    continueLabel_ = bindChild(kContinueLabel)->getComponent<scene::Text>();
    tutorialHighlight_ = bindChild(kHighlight)->getComponent<TutorialHighlight>();
    windowCanvas_ = window_->getComponent<scene::Canvas>();
    // The window needs a canvas with its own sorting order, because applyRaised() places it above
    // the raised controls.
    if (!windowCanvas_) {
        windowCanvas_ = &window_->addComponent<scene::Canvas>();
        windowCanvas_->overrideSorting = true;
    }
    events_ += button_->getComponent<scene::Button>()->onClick.subscribe([this] { NextButton(false); });
    events_ += closeButton_->getComponent<scene::Button>()->onClick.subscribe([this] { CloseButton(); });
    TutorialFlag::Install([] { return IsActive(); });
    // True from step 6 on: step 7 gives true, step 4 gives false. When no step is current the
    // index is 0, so the answer is false.
    TutorialHooks::InstallHintsStepReached([] { return instance && IndexOf(instance->currText) >= IndexOf(TUTORIAL4_1); });
    window_->setActive(false);
    baseImage_->setActive(false);
    continueObj_->setActive(false);
    // Not due: switch off at once (the undo button stays usable, as it always is then).
    if (!mainMenu && Done()) node().setActive(false);
}

void Tutorial::onDestroy() {
    // Leaving the game screen during the tutorial (the menu button) ends it, as skipping does.
    if (running_) end(false, true);
    boardEvents_.clear();
    // The hooks are removed only by the current instance, so a newer copy keeps the ones it
    // installed.
    if (instance == this) {
        instance = nullptr;
        TutorialFlag::Install({});
        TutorialHooks::InstallHintsStepReached({});
    }
}

void Tutorial::subscribeBoard() {
    // Dropping the old subscriptions first keeps a second call from handling each board event
    // twice.
    boardEvents_.clear();
    boardEvents_ += BoardControl::OnBlockSelected.subscribe([this] {
        Log::log("On Block Selected >>>" + GetID());
        const int i = IndexOf(currText);
        // Step 3 only asks for a block, so choosing one completes it.
        if (i == 3) {
            lowerSlots();
            PlayNextTutorial(false);
        } else if (i == 7 || i == IndexOf(TUTORIAL_6_3) || i == IndexOf(TUTORIAL_8_2) || i == IndexOf(TUTORIAL9_3) ||
                   i == IndexOf(TUTORIAL13_2)) {
            // Steps 7, 13, 15, 18 and 22 need a spin after the choice. The choice only frees the
            // spin button, and OnSpinEnd moves the tutorial on.
            setButtonEnabled(true);
            raise(boardPart("SpinButton"));
        }
        BoardControl::StopTileEffects();
    });
    auto opened = [this] {
        // The window's state is noted only for the first panel. If help opens on top of settings
        // the window is already hidden, and noting it again would lose the step that has to come
        // back.
        if (!panelOpen_) {
            resumeWindow_ = window_->activeSelf();
            resumeContinue_ = continueObj_->activeSelf();
        }
        if (window_->activeSelf()) hideAll();
        hideForPanel();
        panelOpen_ = true;
        panelGoneSince_ = -1;
    };
    auto closed = [this] { panelClosed(); };
    boardEvents_ += BoardControl::OnOpenSettings.subscribe(opened);
    boardEvents_ += BoardControl::OnOpenHelp.subscribe(opened);
    boardEvents_ += BoardControl::OnCloseSettings.subscribe(closed);
    boardEvents_ += BoardControl::OnCloseHelp.subscribe(closed);
    boardEvents_ += BoardControl::OnStateChange.subscribe([this] {
        if (BoardControl::State() == GameState::GameOver) Log::log("GAME OVER, NEXT TUTORIAL");
        else if (BoardControl::State() == GameState::Playing) baseImage_->setActive(false);
    });
}

void Tutorial::panelClosed() {
    // A close can be reported by the event and by the watch in update(). Clearing the flag at once
    // makes the second report do nothing.
    if (!panelOpen_) return;
    panelOpen_ = false;
    enableBlockRange();
    Log::log("CLOSE SETTINGS " + GetID());
    const int i = IndexOf(currText);
    // Steps 7 and 21 have the settings and help buttons raised, so opening and closing a panel
    // there completes the step.
    if (i == 7 || i == 21) {
        PlayNextTutorial(false);
    } else if (resumeWindow_) {
        // A panel opened at another step (the wide screen's own buttons): the step comes back.
        window_->setActive(true);
        baseImage_->setActive(true);
        continueObj_->setActive(resumeContinue_);
        // Restarts the tap delay, so the tap that closed the panel is not also read as a tap to
        // continue.
        timer = time() + TAP_DELAY;
    }
    resumeWindow_ = resumeContinue_ = false;
}

// ---- the round ------------------------------------------------------------------------------

void Tutorial::beginRound() {
    sequence = DealScript(rng_);
    // Set before OnTutorial is raised, so a listener that asks IsActive() already gets true.
    running_ = true;
    rangeShown_ = false;
    node().setActive(true);
    subscribeBoard();
    BoardControl::ActivateUndoButton(false);
    AdController::HideBanner();
    OnTutorial.raise(true);
    baseImage_->setActive(true);
    buttonText_->setText(NEXT_LABEL);
    startRoutine(firstStep());
}

Routine Tutorial::firstStep() {
    raise(boardPart("Header/HomeButton"));
    // Done() stays false until end() writes the key again, so a round cut short before that leaves
    // the tutorial due.
    prefs().deleteKey(prefs::TUTORIAL);
    prefs().save();
    // The player's own settings are noted before the tutorial changes them, and restoreStates
    // tells end() that there is something to put back. DONT_SAVE keeps the two forced values below
    // out of the stored settings.
    restoreStates = true;
    suggestionEnabled = BoardControl::SuggestionEnabled();
    suggestionSimple = BoardControl::SuggestionSimple();
    highlightsEnabled = BoardControl::HighlightsEnabled();
    BoardControl::SetSuggestionsActive(false, BoardControl::DONT_SAVE);
    BoardControl::SetHighlightsActive(true, BoardControl::DONT_SAVE);
    BoardControl::FadeHighlights = false;
    while (BoardControl::State() != GameState::Playing) co_await nextFrame();
    currText = TUTORIAL1_1;
    ShowTutorial(10, TUTORIAL1_1, 400, true, [this] { closeTutorial(); }, WELCOME_TITLE, true, false);
    // Has to follow ShowTutorial, which switches the button on each time.
    setButtonEnabled(false);
    raise(boardPart("SpinButton"));
    if (Node* glow = board::ScoreButtonControl::EffectObj()) glow->setActive(true);
}

Node* Tutorial::boardPart(std::string_view path) const {
    // Gives null when there is no board or no such part. raise(), lower(), pointAt() and
    // keepClearOf() accept null, so the steps need no checks of their own.
    return BoardControl::instance ? BoardControl::instance->node().findOptional(path) : nullptr;
}

// ---- the window -----------------------------------------------------------------------------

void Tutorial::ShowTutorial(float verticalPosition, const std::string& msg, float messageHeight, bool instant,
                            std::function<void()> action, const std::string& titleTxt, bool showClose, bool closesWindow) {
    // Only the window is filled here. The caller sets currText itself, and a mismatch would show
    // one step while advance() continues from another.
    message_->setText(msg);
    targetPosY = verticalPosition;
    auto& t = window_->transform();
    // Without instant only the target changes, and update() slides the window there from its
    // present place.
    if (instant) t.anchoredPosition.y = verticalPosition;
    // The window is 600 taller than its message: a message height of 500 gives a window height of
    // 1100. keepClearOf() relies on this size.
    t.sizeDelta.y = messageHeight + 600;
    content_->transform().sizeDelta.y = messageHeight;
    const bool titled = !titleTxt.empty();
    titleLabel_->setText(titleTxt);
    titleLabel_->node().setActive(titled);
    titleSeparator_->setActive(titled);
    closeAction = std::move(action);
    closeButton_->setActive(showClose);
    closeWindow = closesWindow;
    // Steps that wait for the player to act on the board must switch the button off after this
    // call.
    setButtonEnabled(true);
    window_->setActive(true);
    baseImage_->setActive(true);
    // Restarts the scale-in that update() plays.
    tween_ = 0;
}

bool Tutorial::windowShown() const { return window_ && window_->activeInHierarchy(); }
bool Tutorial::continueShown() const { return continueObj_ && continueObj_->activeInHierarchy(); }
// Reads the button's own switch, not its visibility, because step 4 asks for it while the window
// around it is hidden.
bool Tutorial::buttonEnabled() const { return button_ && button_->activeSelf(); }

void Tutorial::setButtonEnabled(bool on) { button_->setActive(on); }
void Tutorial::setContinue(bool on) { continueObj_->setActive(on); }

void Tutorial::hideAll() {
    window_->setActive(false);
    baseImage_->setActive(false);
    continueObj_->setActive(false);
}

void Tutorial::hideForPanel() {
    hideAll();
    board::HeaderControl::DisableSettingsEffect();
    if (tutorialHighlight_) tutorialHighlight_->Hide();
    // These two buttons may have been raised by a step and would otherwise stay lifted while the
    // panel is open.
    lower(boardPart("Header/SettingsButton"));
    lower(boardPart("Playing/Buttons/Help"));
}

void Tutorial::NextButton(bool delayed) {
    (void)delayed;
    if (time() < timer) return;  // a tap right after a step appears is not read
    // The window is hidden before advancing. Steps with a page show it again, and steps that wait
    // for play leave it hidden.
    window_->setActive(false);
    continueObj_->setActive(false);
    PlayNextTutorial(false);
}

void Tutorial::CloseButton() {
    // The regular steps pass closeWindow as false, so the page stays up behind the skip question
    // and is still there when the player declines.
    if (closeWindow) window_->setActive(false);
    if (closeAction) closeAction();
}

void Tutorial::PlayNextTutorial(bool delayed) {
    (void)delayed;
    // A late event after the round has ended only clears the backdrop.
    if (!running_ && !infoMode) {
        baseImage_->setActive(false);
        return;
    }
    timer = time() + TAP_DELAY;
    Log::log("PlayNextTutorial = " + GetID());
    baseImage_->setActive(true);
    // Reset on each step, because the information pages change this label to the closing text.
    // advance() runs afterwards and may change it again.
    continueLabel_->setText(TAP_TO_CONTINUE);
    SoundManager::PlayClick();
    advance();
}

void Tutorial::advance() {
    const auto close = [this] { closeTutorial(); };
    const bool info = infoMode;
    // BONUS_INFO only marks which page to open. It is replaced by the text of step 19, so the next
    // tap reaches that case below and closes the page.
    if (currText == BONUS_INFO) {
        continueLabel_->setText(TAP_TO_CLOSE);
        buttonText_->setText(CLOSE_LABEL);
        currText = TUTORIAL9_5;
        ShowTutorial(-100, TUTORIAL9_5, BoardControl::instance ? 1580 : 1380, false, close, "", false, false);
        setContinue(true);
        return;
    }
    // Works the same way through step 16.
    if (currText == JACKPOT_INFO) {
        continueLabel_->setText(TAP_TO_CLOSE);
        buttonText_->setText(CLOSE_LABEL);
        currText = TUTORIAL8_5;
        ShowTutorial(240, TUTORIAL8_5, 920, false, close, "", false, false);
        setContinue(true);
        return;
    }
    // The common form of a step: text, window and the hint to tap. Cases that need something else
    // adjust it after the call.
    const auto show = [&](int step, float pos, float height, bool closeBtn, const std::string& title = "") {
        currText = stepText(step);
        ShowTutorial(pos, currText, height, false, close, title, closeBtn, false);
        setContinue(true);
    };
    // The case is the step being left, and its body sets up the one that follows: case 1 shows
    // step 2. To change what a step looks like, edit the case before it.
    switch (IndexOf(currText)) {
        case 1:
            show(2, -410, 400, true);
            lower(boardPart("SpinButton"));
            raise(boardPart("BigBlock"));  // the number just dealt
            break;
        case 2:
            show(3, -410, 500, true);
            // A tap must not go on from here. Only choosing a block does, through OnBlockSelected.
            setContinue(false);
            BoardControl::FadeHighlights = true;
            // Set before the event below, so a listener that asks RangeShown() already gets true.
            rangeShown_ = true;
            BoardControl::OnSuggestionChange.raise();  // the slots are rebuilt: the legal range shows
            enableBlockRange();
            BoardControl::StartTileEffects();
            setButtonEnabled(false);
            break;
        case 3: {
            lowerSlots();
            const float y = window_->transform().anchoredPosition.y;
            show(4, 0, 500, true);
            window_->transform().anchoredPosition.y = y;  // it slides from where it was
            setButtonEnabled(false);
            enableBlockRange();
            BoardControl::StartTileEffects();
            break;
        }
        case 4:
            // Step 4 passes here twice, and the button tells the passes apart. The first time it
            // is off: the page closes and the spin is freed while currText stays the same. When
            // that spin ends the button is on, and step 6 is shown.
            if (!buttonEnabled()) {
                setButtonEnabled(true);
                raise(boardPart("SpinButton"));
                if (Node* glow = board::ScoreButtonControl::EffectObj()) glow->setActive(true);
                window_->setActive(false);
                baseImage_->setActive(false);
                BoardControl::StopTileEffects();
            } else {
                lower(boardPart("SpinButton"));
                show(6, -300, 350, true);
                BoardControl::SetSuggestionsActive(true, BoardControl::SAVE);
            }
            break;
        case 6: {
            setButtonEnabled(false);
            Node* settings = boardPart("Header/SettingsButton");
            raise(settings);
            // Set only when the button exists, since raise() and pointAt() skip a null node
            // without a word.
            board::HeaderControl::settingsRaised = settings != nullptr;
            pointAt(settings);
            show(7, -300, 450, true);
            break;
        }
        case 7:
            // Step 8 has no page: the player places the number and spins, and the end of the spin
            // comes back here as case 8.
            hideForPanel();
            enableBlockRange();
            currText = TUTORIAL4_3;
            raise(boardPart("SpinButton"));
            break;
        case 8:
            show(9, -300, 500, true);
            break;
        case 9:
            // Step 10 is also played without a page, so the window and backdrop go away and the
            // end of the next spin leads to step 11.
            currText = TUTORIAL_5_2;
            hideAll();
            raise(boardPart("SpinButton"));
            enableBlockRange();
            break;
        case 10:
            show(11, -500, 500, true, GAME_OVER_TITLE);
            break;
        case 11:
            show(12, -500, 450, true);
            break;
        case 12:
            // Set before the routine starts, so a block chosen after the undo is recognised as
            // belonging to step 13 and frees the spin.
            currText = TUTORIAL_6_3;
            startRoutine(openUndoLesson());
            break;
        case 13:
            board::JackpotBanner::ShowDailyJackpot();  // today's prize, on the banner the step talks about
            raise(boardPart("Playing/Jackpot"));
            currText = TUTORIAL8_1;
            ShowTutorial(-600, currText, 500, false, close, "", false, true);
            // Must follow ShowTutorial, because it works from the target position and window
            // height set there.
            keepClearOf(boardPart("Playing/Jackpot"));
            setContinue(true);
            if (info) continueLabel_->setText(TAP_TO_CLOSE);
            buttonText_->setText(CLOSE_LABEL);
            break;
        case 14:
            if (info) {
                finishInfo();
                break;
            }
            lower(boardPart("Playing/Jackpot"));
            // Step 15 is played without a page. The backdrop stays on, with the legal slots and
            // the number standing out above it.
            currText = TUTORIAL_8_2;
            enableBlockRange();
            break;
        case 15:
            // Step 16 is an information page only, so the round goes from 15 to 17. In the same
            // way it goes from 18 to 20, past page 19.
            show(17, -100, 400, !info);
            if (!info) {
                board::HeaderControl::ShowHeaderTitle(true);
                raise(boardPart("ZoneArea"));
            }
            break;
        case 17:
            if (info) {
                finishInfo();
                break;
            }
            currText = TUTORIAL9_3;
            lower(boardPart("ZoneArea"));
            board::BonusZoneControl::SetZoneIndex(0);
            enableBlockRange();
            break;
        case 18:
            show(20, -600, 500, true);
            break;
        case 20:
            currText = TUTORIAL13_1;
            ShowTutorial(-600, currText, 400, false, close, "", false, true);
            // Comes before the help button is raised, because disableOverride() lowers that button
            // as well.
            disableOverride();
            setButtonEnabled(false);
            setContinue(true);
            raise(boardPart("Playing/Buttons/Help"));
            break;
        case 21:
            hideForPanel();
            enableBlockRange();
            currText = TUTORIAL13_2;
            buttonText_->setText(CLOSE_LABEL);
            break;
        case 22:
            currText = TUTORIAL14;
            // The last page has no close button and an empty close action. A tap on it reaches
            // case 23, which ends the tutorial.
            ShowTutorial(-60, currText, 400, false, {}, "", false, true);
            setContinue(true);
            setButtonEnabled(false);
            disableOverride();
            break;
        case 23:
            end(true);
            break;
        case 16:
        case 19:
            finishInfo();
            break;
        // Index 0 and the gap at 5 lead nowhere, so the tutorial stays as it is.
        default:
            break;
    }
}

Routine Tutorial::openUndoLesson() {
    Game::settings().undoTutorialDone = false;
    undoChosen_ = false;
    // Takes the answer of the undo alert. The instance check ignores an answer that arrives after
    // the game screen has gone.
    auto chosen = [this](bool applied) {
        if (instance == this && applied) undoChosen_ = true;
    };
    DialogHandle h = PopupWindowControl::ShowUndoTutorial(
        [chosen] {
            Game::settings().undoTutorialDone = true;
            Game::Save();
            SoundManager::PlayClick();
            BoardControl::UseUndoAlertForced(chosen);
        },
        true, PopupWindowControl::NONE);
    // Waits for the lesson dialog itself. Whether the undo was taken is known only from
    // undoChosen_, which the loop below watches.
    co_await h;
    // The lesson or the alert put away with the back key would leave the round with no way
    // on: the undo alert comes again until the undo is taken.
    while (!undoChosen_) {
        co_await nextFrame();
        if (PopupWindow::IsVisible()) {
            dialogGoneSince_ = -1;
            continue;
        }
        if (dialogGoneSince_ < 0) dialogGoneSince_ = time();
        // A dialog must be gone for half a second before the alert is offered again, so the short
        // gap between the lesson and the alert does not count. If the last dialog goes at 10.0,
        // the alert returns on the first frame from 10.5 on.
        if (time() - dialogGoneSince_ < 0.5) continue;
        dialogGoneSince_ = -1;
        Log::log("the undo alert was put away: offered again");
        BoardControl::UseUndoAlertForced(chosen);
        co_await seconds(0.5);
    }
}

void Tutorial::keepClearOf(Node* target) {
    // The window goes just above the control it talks about when it would cover it.
    if (!target || !target->activeInHierarchy() || !window_->parent()) return;
    const scene::Rect t = target->worldRect();
    const scene::Rect p = window_->parent()->worldRect();
    // Half the window's height as drawn, scale included, since the positions below are measured
    // from the window's centre.
    const float half = window_->transform().sizeDelta.y * windowScale / 2;
    const float centre = p.y + p.height / 2;
    const float bottom = centre + targetPosY - half, top = centre + targetPosY + half;
    if (top < t.yMin() || bottom > t.yMax()) return;
    // Leaves 30 between the control's top and the window. With a parent from 0 to 2400, a control
    // from 100 to 300, scale 1 and height 1100, a target of -600 spans 50 to 1150 and overlaps.
    // The new target is 300 + 30 + 550 - 1200 = -320, which puts the window's bottom at 330.
    targetPosY = t.yMax() + 30 + half - centre;
}

void Tutorial::pointAt(Node* target) {
    if (!tutorialHighlight_ || !target) return;
    Node* parent = tutorialHighlight_->node().parent();
    if (!parent) return;
    const scene::Rect p = parent->worldRect();
    const scene::Vec2 c = target->worldRect().center();
    // A parent that has no size yet would make the divisions below meaningless, so no ring is
    // shown.
    if (p.width <= 0 || p.height <= 0) return;
    // Turns the control's centre into the fractions Show() expects: in a parent starting at 0 and
    // 1000 wide, a centre at x = 250 becomes 0.25.
    tutorialHighlight_->Show((c.x - p.x) / p.width, (c.y - p.y) / p.height);
}

// ---- skipping and the end -------------------------------------------------------------------

void Tutorial::closeTutorial() {
    SoundManager::PlayClick();
    if (infoMode) {
        finishInfo();
        return;
    }
    // closing is true while the skip question is open, so a second press does not open another
    // one.
    if (!running_ || closing) return;
    closing = true;
    PopupWindowControl::ShowDualDialog(
        SKIP_TITLE, SKIP_MESSAGE,
        [this] {
            // The dialog may outlive the game screen, so both answers first check that this
            // tutorial is still the current one.
            if (instance != this) return;
            hideAll();
            board::JackpotBanner::ShowJackpotCycleFrom(0);
            end(true);
        },
        [this] {
            if (instance != this) return;
            closing = false;
            SoundManager::PlayClick();
        },
        std::nullopt, std::nullopt, PopupWindowControl::NEW_INSTANCE);
}

void Tutorial::finishInfo() {
    infoMode = false;
    closing = false;
    currText.clear();
    hideAll();
    // A finished tutorial, or the main menu's copy, has nothing left to do and is switched off
    // until showInfo() needs it again.
    if (!running_ && (Done() || mainMenu)) node().setActive(false);
}

void Tutorial::end(bool loadGame, bool leaving) {
    closing = false;
    currText.clear();
    sequence.clear();
    // Cleared before OnTutorial is raised, so a listener that asks IsActive() gets false.
    running_ = false;
    rangeShown_ = false;
    boardEvents_.clear();
    BoardControl::FadeHighlights = true;
    // The player's settings go back only if firstStep() had noted them. Otherwise the stored
    // members would overwrite the real settings with values that were never read.
    if (restoreStates) {
        BoardControl::setSuggestions(suggestionEnabled, suggestionSimple, BoardControl::DONT_SAVE);
        BoardControl::SetHighlightsActive(highlightsEnabled, BoardControl::DONT_SAVE);
        restoreStates = false;
    }
    // Written for skipping and leaving as well as for finishing, so the tutorial does not start
    // again in any of these cases.
    prefs().setInt(prefs::TUTORIAL, 1);
    prefs().save();
    OnTutorial.raise(false);
    Log::log(loadGame ? "tutorial over: a real round follows" : "tutorial over");
    if (leaving) {
        // The screen is going away with everything on it: nothing to lower or show.
        raised_.clear();
        return;
    }
    BoardControl::StopTileEffects();
    BoardControl::ActivateUndoButton(true);
    disableOverride();
    board::IngameScores::Show();
    hideAll();
    if (loadGame) {
        node().setActive(false);
        ConnectionEffects::current().LoadScene(board::GameplaySceneControl::SCENE);
    }
}

// ---- information pages ----------------------------------------------------------------------

void Tutorial::ShowBonusZoneInfo() { showInfo(BONUS_INFO); }
void Tutorial::ShowJackpotInfo() { showInfo(JACKPOT_INFO); }

void Tutorial::showInfo(const char* page) {
    // Only once the tutorial is done (or on the main menu's copy), never over the tutorial round.
    if (!instance || instance->running_ || !(Done() || instance->mainMenu)) return;
    instance->node().setActive(true);
    // Both values must be set before PlayNextTutorial, which returns early without infoMode and
    // needs the page marker to know what to open.
    instance->infoMode = true;
    instance->currText = page;
    instance->PlayNextTutorial(false);
}

// ---- raising controls above the backdrop ----------------------------------------------------

void Tutorial::raise(Node* n) {
    if (!n) return;
    // Each node is listed once, so raising it at several steps does not add it again and a single
    // lower() removes it.
    if (std::find(raised_.begin(), raised_.end(), n) == raised_.end()) raised_.push_back(n);
    applyRaised();
}

void Tutorial::lower(Node* n) {
    if (!n) return;
    // The canvas is switched off, not removed, so the next raise can use it again. This acts on a
    // canvas the node already had, too, so pass only nodes that use their canvas for being raised.
    if (auto* c = n->getComponent<scene::Canvas>(); c && c != windowCanvas_) c->setEnabled(false);
    raised_.erase(std::remove(raised_.begin(), raised_.end(), n), raised_.end());
}

void Tutorial::lowerSlots() {
    if (!BoardControl::instance) return;
    for (board::BlockControl* b : BoardControl::instance->blocks)
        if (b) lower(&b->node());
    lower(boardPart("BigBlock"));
}

void Tutorial::applyRaised() {
    for (Node* n : raised_) {
        auto* c = n->getComponent<scene::Canvas>();
        // The canvas is added the first time a node is raised. A node that came with its own
        // canvas keeps the sorting it has.
        if (!c) {
            c = &n->addComponent<scene::Canvas>();
            c->overrideSorting = true;
            c->sortingOrder = 1;
        }
        // While a dialog is up the raised controls drop back into the normal drawing order. They
        // stay in the list and are lifted again when the dialog goes.
        c->setEnabled(!dialogUp_);
    }
    // The window sits above what is raised; a dialog (drawn after the game screen) covers both.
    if (windowCanvas_) windowCanvas_->sortingOrder = dialogUp_ ? 0 : 2;
    if (tutorialHighlight_)
        if (auto* c = tutorialHighlight_->node().getComponent<scene::Canvas>()) c->sortingOrder = dialogUp_ ? 0 : 2;
}

void Tutorial::enableBlockRange() {
    BoardControl* b = BoardControl::instance;
    if (!b) return;
    for (int i = 0; i < BoardControl::SLOTS; ++i) {
        Node* slot = &b->blocks[static_cast<std::size_t>(i)]->node();
        // Raises the slots where the current number may go and lowers the rest: with lowestIndex 4
        // and highestIndex 6, slots 4, 5 and 6 are raised. A current number of 0 means there is
        // nothing to place, so every slot is lowered.
        if (b->currentNumber != 0 && b->lowestIndex <= i && i <= b->highestIndex) raise(slot);
        else lower(slot);
    }
    // The number to place stays readable above the backdrop.
    raise(boardPart("BigBlock"));
}

void Tutorial::disableOverride() {
    board::HeaderControl::DisableSettingsEffect();
    if (tutorialHighlight_) tutorialHighlight_->Hide();
    // Holds each named control that a step raises. A step that raises another one needs it added
    // here, or it stays above the board after a spin or the end.
    for (const char* part : {"Header/HomeButton", "Header/SettingsButton", "SpinButton", "Playing/Buttons/Help",
                             "Playing/Jackpot", "ZoneArea", "BigBlock"})
        lower(boardPart(part));
    lowerSlots();
}

// ---- per frame ------------------------------------------------------------------------------

void Tutorial::update() {
    // The window slides toward its place and scales in.
    auto& t = window_->transform();
    // Covers a share of the remaining distance per frame, about 8% at 60 frames a second. The
    // clamp stops a frame longer than 0.2 seconds from overshooting the target.
    t.anchoredPosition.y += (targetPosY - t.anchoredPosition.y) * std::clamp(5.f * static_cast<float>(deltaTime()), 0.f, 1.f);
    if (tween_ < 1) {
        tween_ = std::min(1.f, tween_ + static_cast<float>(deltaTime()) / 0.3f);
        // Grows from 0.7 to full size in 0.3 seconds, fast at first and then slower: halfway
        // through the time, k is already 0.925.
        const float k = 0.7f + 0.3f * (1 - (1 - tween_) * (1 - tween_));
        t.localScale = {k * windowScale, k * windowScale};
    }
    // The help button's outline pulses while it is raised.
    if (Node* help = boardPart("Playing/Buttons/Help/Outline")) {
        const bool raisedHelp = std::find(raised_.begin(), raised_.end(), help->parent()) != raised_.end();
        if (help->activeSelf() != raisedHelp) help->setActive(raisedHelp);
        if (raisedHelp)
            if (auto* img = help->getComponent<scene::Image>()) {
                const float tt = std::fmod(static_cast<float>(time()), 1.8f);
                // Alpha rises from 0 to 0.9 in the first 0.9 seconds and falls back to 0 in the
                // next 0.9.
                img->color.a = 0.9f - std::fabs(tt - 0.9f);
            }
    }
    // The bonus zone strip blinks while its step is shown.
    if (Node* strip = boardPart("ZoneArea")) {
        const bool blink = running_ && !infoMode && IndexOf(currText) == IndexOf(TUTORIAL9_1) && windowShown();
        auto* g = strip->getComponent<scene::CanvasGroup>();
        // The group is added only when the strip first has to blink. Once it exists, alpha is set
        // back to 1 on frames without blinking, so the strip does not stay dimmed.
        if (!g && blink) g = &strip->addComponent<scene::CanvasGroup>();
        if (g) g->alpha = blink ? 0.55f + 0.45f * std::fabs(std::cos(static_cast<float>(time()) * 4.f)) : 1.f;
    }
    // A panel closed some other way than its close button (the back key, a help page that
    // opened) counts as closed once nothing of it is left on screen.
    if (panelOpen_) {
        if (PopupWindow::IsVisible() || SettingsControl::IsVisible()) {
            panelGoneSince_ = -1;
        } else if (panelGoneSince_ < 0) {
            // Starts the clock for the gap. Should a panel show again within 0.3 seconds, as when
            // one replaces another, the clock is reset and the step keeps waiting.
            panelGoneSince_ = time();
        } else if (time() - panelGoneSince_ > 0.3) {
            panelClosed();
        }
    }
    scene::SceneManager& s = scenes();
    if (skipQueued_) {
        skipQueued_ = false;
        // Checked again here, because the round may have ended or a dialog may have opened since
        // the key was pressed.
        if (running_ && !closing && !PopupWindow::IsVisible()) closeTutorial();
    }
    if (s.keyDownThisFrame(scene::Key::Back) && running_) {
        if (PopupWindow::IsVisible()) {
            // The dialog service closes the last dialog with a click.
            BoardControl::CancelQuit();
            // The skip question may be the dialog that was just put away, and with closing still
            // set it could not be asked again.
            closing = false;
        } else if (!SettingsControl::IsVisible() && !closing && !BoardControl::IsQuitPopupActive()) {
            skipQueued_ = true;  // next frame, so the key does not also close the question
        }
        return;
    }
    // A tap anywhere goes on while the hint asks for one.
    if (continueShown() && windowShown() && time() >= timer && !PopupWindow::IsVisible() && !SettingsControl::IsVisible() &&
        s.pointerPressedThisFrame()) {
        Node* hit = s.raycast(s.pointerPosition());
        // The close button and the main button have click handlers of their own, so a press on
        // them is left out here and does not count twice. A press that hits nothing still goes on.
        if (!isUnder(hit, closeButton_) && !isUnder(hit, button_)) NextButton(false);
    }
}

void Tutorial::lateUpdate() {
    const bool up = PopupWindow::IsVisible();
    // The layers are rebuilt only when a dialog appears or goes, not on every frame.
    if (up != dialogUp_) {
        dialogUp_ = up;
        applyRaised();
    }
}

}  // namespace zorvex::tutorial
