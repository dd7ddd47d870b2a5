#pragma once
// The playing board of the game screen: 33 slots ("BlocksPanel/LeftSide" and "RightSide" hold
// the slots "1" to "33") that must hold ascending numbers. A round: spin for a number, place it
// in a legal empty slot (the tile just placed can be taken back or moved until the next spin),
// spin again; a number that fits nowhere ends the round unless an undo saves it; a full board
// wins. The server deals every number and decides every outcome; the shared rules decide which
// slots are legal. One board exists while the game screen is shown; the static operations act
// on it and do nothing without one.
//
// Children found by name: "Playing" (the playing canvas, with "Jackpot/Title", "Jackpot/Value"
// and "Buttons": "Undos/Count", "Hints", "Highlights", "EndGame", "Help"), "GameOver" (the
// game-over canvas, "Frame/Score"), "Overlay", "Version".
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "game/board/board_types.h"
#include "game/board/suggestions.h"
#include "game/rules/board_rules.h"
#include "net/exchanges/number_exchange.h"
#include "net/records/player_list.h"
#include "platform/event.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex::board {

class BlockControl;

// What one spin gathers before it is settled.
struct SpinResult {
    int gamestatus = 0;
    int number = 0;
    int totalscore = 0;
    std::optional<std::chrono::system_clock::time_point> speedend;
    bool freespeed = false;
    int required = 0;
    int todayrank = 0;
    std::optional<Ranking> ranking;
    std::optional<bool> counted;  // the round's points are in today's total (none: not said)
    AnswerTime at;  // when the answer arrived and the server's clock then (speed play times)
};

class BoardControl : public scene::Behaviour {
public:
    static constexpr int SLOTS = rules::SLOT_COUNT;
    static constexpr int MAXVAL = rules::MAXVAL;
    static constexpr int MAX_UNDOS = rules::MAX_UNDOS;
    static constexpr int HIGHLIGHTS_OFF = 0, HIGHLIGHTS_ON = 1;
    static constexpr int SUGGESTION_OFF = 0, SUGGESTION_ON = 1, SUGGESTION_SIMPLE = 2, SUGGESTION_DYNAMIC = 4;
    static constexpr int DONT_SAVE = 0, SAVE = 1;
    static constexpr int GAME_PLAYING = zorvex::GAME_PLAYING, GAME_WIN = zorvex::GAME_WIN, GAME_LOSE = zorvex::GAME_LOSE,
                         GAME_END = zorvex::GAME_END, GAME_END_HIGHSCORE = zorvex::GAME_END_HIGHSCORE,
                         GAME_END_JACKPOT = zorvex::GAME_END_JACKPOT, GAME_LOSE_HIGHSCORE = zorvex::GAME_LOSE_HIGHSCORE,
                         GAME_LOSE_JACKPOT = zorvex::GAME_LOSE_JACKPOT;
    static constexpr const char* READ_CONTACTS = "android.permission.READ_CONTACTS";
    static constexpr const char* GLOBAL_GAME_COUNT = "global_game_count";
    static constexpr double NUMBER_TIMEOUT = NumberExchange::NUMBER_TIMEOUT;

    static BoardControl* instance;

    // The children the board binds (the layout check reads these).
    static constexpr scene::BoundChild kBlocksPanel{"BlocksPanel"};
    static constexpr scene::BoundChild kPlaying{"Playing", "CanvasGroup"};
    static constexpr scene::BoundChild kGameOver{"GameOver", "CanvasGroup"};
    static constexpr scene::BoundChild kGameOverScore{"GameOver/Frame/Score", "Text"};
    static constexpr scene::BoundChild kJackpotTitle{"Playing/Jackpot/Title", "Text"};
    static constexpr scene::BoundChild kJackpotValue{"Playing/Jackpot/Value", "Text"};
    static constexpr scene::BoundChild kHints{"Playing/Buttons/Hints", "Toggle", true};
    static constexpr scene::BoundChild kHighlights{"Playing/Buttons/Highlights", "Toggle", true};
    static constexpr scene::BoundChild kEndGame{"Playing/Buttons/EndGame", "Button", true};
    static constexpr std::array kBoundChildren{kBlocksPanel, kPlaying,  kGameOver,   kGameOverScore, kJackpotTitle,
                                               kJackpotValue, kHints,   kHighlights, kEndGame};

    static inline Event<> OnScoreChange;
    static inline Event<int> OnNumberGenerated;
    static inline Event<> OnBlockSelected;
    static inline Event<> OnSuggestionChange;
    static inline Event<> OnHighlightsChange;
    static inline Event<> OnStateChange;
    static inline Event<> OnGameStart;
    static inline Event<> OnOpenSettings, OnCloseSettings, OnOpenHelp, OnCloseHelp;
    static inline bool FadeHighlights = true;

    // --- the player aids (stored in the preferences "suggestions" and "highlighting_on") ---
    static int suggestion();
    static bool SuggestionEnabled() { return (suggestion() & SUGGESTION_ON) != 0; }
    static bool SuggestionSimple() { return (suggestion() & SUGGESTION_SIMPLE) != 0; }
    static void setSuggestions(bool enabled, bool simple, bool save);
    static void ResetSuggestions(bool save) { setSuggestions(false, false, save); }
    static void SetSuggestionsActive(bool enabled, bool save) { setSuggestions(enabled, SuggestionSimple(), save); }
    static void SetSuggestionsSimple(bool simple, bool save) { setSuggestions(SuggestionEnabled(), simple, save); }
    static bool HighlightsEnabled();
    static void SetHighlightsActive(bool enabled, bool save);
    // Forgets the values read from the preferences (they are read again on next use).
    static void ForgetSettings();

    // --- static operations on the board ---
    static void Init(bool spin);
    static void SelectBlock(BlockControl& block);
    static void Spin();
    static void SetState(GameState state, bool smoothTransition);
    static GameState State();
    static void StartGame(std::optional<std::string> challengeID = std::nullopt);
    static void RestartGame();
    static const BlockColor* GetColor(BlockState state);
    static bool TileSelected();
    static bool IsGenerating();
    static int InitialDailyScore();
    static bool IsQuitPopupActive();
    static void CancelQuit();
    // The bonus points the board's score earns (0 without a zone list).
    static int BonusPoints(int score);

    // --- what the first-game tutorial uses (board_tutorial.cpp) ---
    // The sparkle sweep over the highlighted slots, and its end.
    static void StartTileEffects();
    static void StopTileEffects();
    // The undo button in the header can be used (the tutorial holds it back while it runs).
    static void ActivateUndoButton(bool usable = true);
    // The undo alert with only its undo button; the undo is applied at once (on the device in
    // the tutorial round). The callback hears whether an undo was applied.
    static void UseUndoAlertForced(std::function<void(bool)> callback);

    // --- instance ---
    std::vector<BlockColor> colors;
    std::array<BlockControl*, SLOTS> blocks{};
    rules::Board numberArray{};
    Suggestions suggestionValues{};
    int lostBoxBefore = -1, lostBoxAfter = -1;
    bool quitPopup = false;
    RoutineId generating = 0;
    double generatingTimer = 0;
    int currentNumber = 0;
    std::chrono::system_clock::time_point SpeedPlayTimer{};
    int initialDailyScore = 0;  // today's total before this round: the user record's, then the new game's
    // The server's word, from the last answer that ended this round, on whether the round's
    // points are in today's total; none until one says (or from a server that does not say).
    std::optional<bool> roundCounted;
    int lowestIndex = 0, highestIndex = SLOTS - 1;
    BlockControl* lastBox = nullptr;
    double undoTimer = 0;
    int undoUsed = 0, undoRequired = 0;
    bool freeSpeedPlay = false;
    int freeSpeedPlayAtScore = -1;
    bool speedUsed = false, speedRunning = false;

    int score() const { return _score; }
    void setScore(int value);
    // Today's total with this round: the round's points and bonus on top of the starting total,
    // unless the server said the round does not count on the day.
    int CurrentDailyScore() const;
    GameState state() const { return _state; }
    // Rounds finished since the screen opened (tests and the scripted player read it).
    int roundsStarted() const { return roundsStarted_; }
    // The challenge this screen plays a round of (none: plain rounds).
    const std::optional<std::string>& challengeID() const { return challengeID_; }

    void configure(const json& values) override;
    void awake() override;
    void start() override;
    void lateUpdate() override;
    void onDestroy() override;

    // The game screen's buttons.
    void PlayButton();
    void SetHighlights(bool state);
    void SetHints(bool state);
    void EndGame();
    void OpenUndo();

    // --- the undo (game/undo/) ---
    bool inTutorial() const;
    // The board's part of an applied undo: the losing number is gone, the player spins again.
    void settleUndo();
    // "End Round" on the undo offer: the summary follows.
    void endRoundFromOffer();
    // Shows the undo balance on the undo button's count label.
    void updateUndo();
    void quitGame();
    void openMainMenu();
    // The settings panel and the game help (OnOpen/OnClose events around them).
    void OpenSettings();
    void OpenHelp();

private:
    void init(bool spin);
    void startGame();
    void countRound();  // a round starts: the counts follow
    void restartGame();
    void selectBlock(BlockControl& block);
    void rebuildSuggestions();
    void calculateLowHighValues();
    bool checkLose(int newNumber);
    void setLoseBlocks();
    void setState(GameState state, bool smooth);
    void checkOnlineStatus();
    void stopNumberRequest();
    void leaveToStartUp(const std::string& why);
    void spinButton(bool enabled, const char* label);
    Routine generateRandom();
    Routine gameOver(bool forceGameOver);
    Routine gameWin();
    Routine invokeSummary();
    Routine fade(scene::Node* to, scene::Node* from, bool smooth, double delay);
    Routine openUndoOffer(bool smooth);
    void applySettingsToggles();
    void bindPanelButtons();
    void prepareTutorialBoard();
    Routine tileEffects();

    int _score = 0;
    GameState _state = GameState::Standby;
    scene::Node* playingCanvas_ = nullptr;
    scene::Node* gameOverCanvas_ = nullptr;
    scene::Text* gameOverScore_ = nullptr;
    scene::Text* undoCount_ = nullptr;
    scene::Text* jackpotTitle_ = nullptr;
    scene::Text* jackpotValue_ = nullptr;
    scene::Toggle* hintsToggle_ = nullptr;
    scene::Toggle* highlightsToggle_ = nullptr;
    scene::Node* overlay_ = nullptr;
    int roundsStarted_ = 0;
    std::optional<std::string> challengeID_;
    RoutineId effectsRoutine_ = 0;  // the tutorial's slot sparkle
    bool spinAbandoned_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    EventTokens events_;
    static inline int _suggestion = -1;
    static inline int _highlights = -1;
};

}  // namespace zorvex::board
