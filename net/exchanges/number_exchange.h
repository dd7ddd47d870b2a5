#pragma once
// The two exchanges the board has with the game server during a round, as routines the board
// awaits in its own: the next number ("getnumber", with its 10-second time-out) and the start
// of a speed play ("speedplay"). The board hands in what to do with the answer; everything
// between the press of the spin button and that answer (the request, the time-out, reading the
// answer, today's leader, the ranking, the connection dialog) happens here.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "net/connection/server_time.h"
#include "net/records/player_list.h"
#include "platform/routine.h"

namespace zorvex {

// Game status codes of a settled spin.
inline constexpr std::int32_t GAME_PLAYING = -1000;
inline constexpr std::int32_t GAME_WIN = -1001;
inline constexpr std::int32_t GAME_LOSE = -1002;
inline constexpr std::int32_t GAME_END = -1003;
inline constexpr std::int32_t GAME_END_HIGHSCORE = -1004;
inline constexpr std::int32_t GAME_END_JACKPOT = -1005;
inline constexpr std::int32_t GAME_LOSE_HIGHSCORE = -1006;
inline constexpr std::int32_t GAME_LOSE_JACKPOT = -1007;

// "today_top" of an answer that ends the round: the day's leader after this spin.
struct TodayTop {
    std::int32_t userId = 0;
    std::int32_t score = 0;
};

// What one "getnumber" answer says (the callback's status, endtime, free, num, undoable,
// score, rank and r).
struct NumberAnswer {
    std::int32_t status = 0;
    std::optional<std::chrono::system_clock::time_point> endtime;  // a speed play's end ("speedplay")
    bool free = false;                                               // a free speed play was granted
    std::int32_t num = 0;                                            // the dealt number
    std::int32_t undoable = 0;                                       // undos required to undo this loss
    std::int32_t score = 0;                                          // today's total
    std::int32_t rank = 0;                                           // today's rank
    // Whether this round's points are in today's total (a challenge round dealt after the
    // opponent's is not); none from a server that does not say.
    std::optional<bool> counted;
    std::optional<Ranking> r;                                        // the ranking neighbourhood
    std::optional<TodayTop> todayTop;                                // the day's leader, when named
    AnswerTime at;  // when it arrived and the server's clock then: `endtime` is read against it
    // Today's leader was replaced in the feed's "today" list: the in-game leaderboard should
    // refresh.
    bool leaderChanged = false;

    // Settles "today_top" once the caller has handed it to the session: `replaced` says
    // whether it named a new leader there, `me` is the signed-in player's id. A new leader
    // who is the player makes the loss a high score (-1002 to -1006, -1003 to -1004).
    void settleTodayTop(bool replaced, std::int32_t me);
};

// A speed play the server started: its end on the server's clock, and the game time (steady)
// at which it comes.
struct SpeedPlayEnd {
    std::chrono::system_clock::time_point end;
    double endsAt = 0;
};
using SpeedPlayCallback = std::function<void(std::optional<SpeedPlayEnd>)>;

// One "getnumber" request: whose game, and the slot (1 to 33) where the previous number was
// placed, when one was chosen since the last spin.
struct NumberRequest {
    std::string userKey;
    std::string gameId;
    std::optional<int> tile;
};

class NumberExchange {
public:
    // Seconds the board waits for a number before it gives up on the spin.
    static constexpr double NUMBER_TIMEOUT = 10.0;
    static constexpr const char* MSG_NO_NUMBER = "There appears to be a problem with your connection.";

    // The "getnumber" exchange. `tile` is the slot (1 to 33) where the previous number was
    // placed, when one was chosen since the last spin. With an answer, `callback` receives it
    // (the board then raises OnNumberGenerated with its status). A transport failure, an
    // unreadable answer, one without "data", or no answer within 10 s abandons the spin: all
    // dialogs close, the "Sorry" dialog tells the player, and `abandoned` runs so the board
    // can stop its spin (the transfer is dropped; a late answer is never read). Exactly one
    // of the two runs, unless the routine is stopped first.
    static Routine requestNumber(NumberRequest request, std::function<void(NumberAnswer)> callback,
                                 std::function<void()> abandoned);
    // The same for the signed-in player's current game; a new leader of the day goes into the
    // session's feed before `callback` runs.
    static Routine requestNumber(std::optional<int> tile, std::function<void(NumberAnswer)> callback,
                                 std::function<void()> abandoned);

    // The longest a speed play can run: the server's end is never taken as further away.
    static constexpr double SPEED_WINDOW = 34.0;
    // The longest the start waits, behind the backdrop, for a window the server placed later.
    static constexpr double SPEED_START_WAIT = 10.0;
    // Seconds the start waits for the server's answer.
    static constexpr double SPEED_TIMEOUT = 10.0;

    // The "speedplay" exchange: behind the dialog layer's backdrop, asks for the speed play's
    // end time. The end is read on the server's clock and counted from the answer's arrival,
    // so this device's wall clock plays no part. When it lies more than 34 s ahead, the start
    // waits until it is 34 s away, but never more than 10 s (then the window is 34 s). No
    // answer within 10 s counts as a failure. `callback` receives the end, or none on any
    // failure; the backdrop goes in every case, also when the routine is stopped.
    static Routine speedPlay(std::string userKey, std::string gameId, SpeedPlayCallback callback);
    // The same for the signed-in player's current game.
    static Routine speedPlay(SpeedPlayCallback callback);
};

}  // namespace zorvex
