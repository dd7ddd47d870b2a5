// The new-game chain with its shared counter, the undo exchanges, the lists.
#include "net/records/player_list.h"
#include "tests/net/connection_fixture.h"

namespace zorvex::testing {
namespace {

// Each row of the table scripts one answer and runs a complete new-game chain against it. The
// result is checked twice, in the GameData handed to the callback and in Game::data, since a
// successful chain fills both.
TEST_F(ConnectionTest, NewGameReadsTheGame) {
    struct Case {
        const char* name;
        std::string body;
        // The id is held as text although the server sends a number, so 1234 is expected back as
        // "1234".
        std::string gameID;
        int value;
        int position;
        // Tells only whether a start time was read, not which one. A text that is no time, such as
        // "soon", must leave the game an ordinary one instead of failing the exchange.
        bool speedPlay;
        // Rows that leave this out expect no score at all. That differs from a score of 0, which
        // the "nothing yet" row expects as a real value.
        std::optional<int> today = std::nullopt;
    };
    // Out-of-range numbers are clamped, not rejected: 1e30 ends at the largest signed 64-bit value
    // and -1e12 at the smallest 32-bit one. A today's total counts only as a number from 0 up
    // inside an object, so 41 and 0 are kept while "41", -5 and a bare 41 give none.
    const std::vector<Case> cases = {
        {"plain", R"({"data":{"gameId":1234,"value":17}})", "1234", 17, 0, false},
        {"position and speed play", R"({"data":{"gameId":9,"value":133,"position":4,"speedplay":"2026-06-01T14:00:00Z"}})",
         "9", 133, 4, true},
        {"unreadable speed play", R"({"data":{"gameId":9,"value":1,"speedplay":"soon"}})", "9", 1, 0, false},
        {"numbers beyond range", R"({"data":{"gameId":1e30,"value":1000,"position":-1e12}})", "9223372036854775807",
         1000, -2147483648, false},
        {"today's total", R"({"data":{"gameId":3,"value":8,"today":{"score":41,"rank":2}}})", "3", 8, 0, false, 41},
        {"today's total of nothing yet", R"({"data":{"gameId":3,"value":8,"today":{"score":0,"rank":0}}})", "3", 8, 0, false, 0},
        {"today's total as text", R"({"data":{"gameId":3,"value":8,"today":{"score":"41"}}})", "3", 8, 0, false},
        {"today's total below zero", R"({"data":{"gameId":3,"value":8,"today":{"score":-5}}})", "3", 8, 0, false},
        {"today not an object", R"({"data":{"gameId":3,"value":8,"today":41}})", "3", 8, 0, false},
    };
    for (const Case& c : cases) {
        server.script("/actions/game.php", {FakeReply::json(c.body)});
        Calls calls;
        Connection::StartNewGame(std::nullopt, calls.callback(), false);
        ASSERT_TRUE(settle(calls)) << c.name;
        const GameData* game = calls.data<GameData>();
        ASSERT_NE(game, nullptr) << c.name;
        EXPECT_EQ(game->gameID, c.gameID) << c.name;
        EXPECT_EQ(game->initialValue, c.value) << c.name;
        EXPECT_EQ(game->initialPosition, c.position) << c.name;
        // A default time_point stands for "no speed play", so the comparison yields true only when
        // a time was parsed from the answer.
        EXPECT_EQ(game->speedPlay != std::chrono::system_clock::time_point{}, c.speedPlay) << c.name;
        EXPECT_EQ(game->todayScore, c.today) << c.name;
        EXPECT_FALSE(game->challengeID.has_value());
        EXPECT_EQ(Game::data.gameID, c.gameID) << "installed as the session's game";
        // The attempt counter is static and shared, so a chain that succeeds must leave it at 0 or
        // the next chain would start with fewer attempts.
        EXPECT_EQ(Connection::count, 0);
    }
    // Checked after the loop, so it covers the log lines of all the rows, including those that
    // lack the optional members.
    EXPECT_FALSE(logs.containsText("Out of bounds")) << "an answer without \"position\", \"speedplay\" or \"today\" is ordinary";
    server.script("/actions/game.php", {FakeReply::json(R"({"data":{"gameId":5,"value":2}})")});
    Calls challenge;
    // The answer carries no challenge id. The "31" expected in the game data can only come from
    // the argument given here.
    Connection::StartNewGame("31", challenge.callback(), false);
    ASSERT_TRUE(settle(challenge));
    EXPECT_EQ(challenge.data<GameData>()->challengeID, "31");
    EXPECT_TRUE(logs.contains(LogLevel::Warning, "NEW GAME"));
}

// These answers arrive whole and parse as JSON, so they are treated as final: one callback with
// the connection message, no data, no dialog and no second request.
TEST_F(ConnectionTest, NewGameWithoutAPlayableGameFailsOnceWithoutRetrying) {
    // A game id above 0 and a first number from 1 to 1000, or the exchange fails: the board
    // must never be handed game "0" or number 0 to place.
    const std::vector<std::string> bodies = {
        R"({"data":null})",
        R"({"data":false})",
        R"({"data":{"gameId":"1234","value":17}})",
        R"({"data":{"gameId":0,"value":17}})",
        R"({"data":{"gameId":12,"value":0}})",
        R"({"data":{"gameId":12,"value":1001}})",
        R"({"data":{"gameId":12}})",
    };
    for (const std::string& body : bodies) {
        *effects = RecordingEffects{};
        // A leftover id is planted so that the hasGame() check below shows the failed chain has
        // emptied the session's game, not merely that none was ever there.
        Game::data.gameID = "stale";
        // The server counts requests over the whole test, so each body is measured by the
        // difference from this value.
        const std::size_t before = server.requestCount();
        server.script("/actions/game.php", {FakeReply::json(body)});
        Calls calls;
        Connection::StartNewGame(std::nullopt, calls.callback(), false);
        ASSERT_TRUE(settle(calls)) << body;
        // Retries come about two seconds apart, so five more seconds are enough for a wrongly
        // repeated request or a second callback to show up in the counts below.
        engine.runFor(5.0);
        EXPECT_EQ(calls.size(), 1u) << body;
        EXPECT_EQ(calls.message(), Connection::MSG_CONNECTION) << body;
        EXPECT_FALSE(calls.only().hasData()) << body;
        EXPECT_FALSE(Game::data.hasGame()) << body;
        EXPECT_EQ(server.requestCount() - before, 1u) << "a server that answered is not asked again: " << body;
        EXPECT_TRUE(effects->dialogs.empty()) << body;
        EXPECT_EQ(Connection::count, 0);
    }
}

// Two broken attempts are followed by a good one. The request_key must be equal in the three
// requests and must change when a new chain starts.
TEST_F(ConnectionTest, NewGameChainSendsOneRequestKeyForAllItsAttempts) {
    // A truncated answer may come from a server that made the game: the repeated attempt
    // names the same chain, so the server can answer it with that game.
    server.script("/actions/game.php", {FakeReply::truncated(R"({"data":{"gameId":5,)", 200), FakeReply::reset(),
                                        FakeReply::json(R"({"data":{"gameId":5,"value":2}})")});
    Calls calls;
    Connection::StartNewGame(std::nullopt, calls.callback(), false);
    // The two pauses alone take at least four seconds, hence the longer limit of 20 for the single
    // callback awaited.
    ASSERT_TRUE(settle(calls, 1, 20.0));
    ASSERT_NE(calls.data<GameData>(), nullptr);
    const auto sent = server.requests();
    // An ASSERT, because the lines below index sent[0] to sent[2] and would read past the end if
    // an attempt were missing.
    ASSERT_EQ(sent.size(), 3u);
    const std::optional<std::string> key = sent[0].field("request_key");
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->size(), 32u);
    EXPECT_EQ(sent[1].field("request_key"), key);
    EXPECT_EQ(sent[2].field("request_key"), key);

    server.script("/actions/game.php", {FakeReply::json(R"({"data":{"gameId":6,"value":2}})")});
    Calls next;
    Connection::StartNewGame(std::nullopt, next.callback(), false);
    ASSERT_TRUE(settle(next));
    EXPECT_NE(lastRequest().field("request_key"), key) << "a new chain has its own key";
}

// The old game must be gone as soon as the request is out, not only once an answer arrives. The
// hanging reply holds the chain at that point so that the state can be looked at.
TEST_F(ConnectionTest, NewGameEmptiesTheSessionGameWhileInFlight) {
    Game::data.gameID = "stale";
    server.script("/actions/game.php", {FakeReply::hang()});
    // A null callback is accepted here, since the test looks only at Game::data and never lets the
    // exchange finish.
    Connection::StartNewGame(std::nullopt, nullptr, false);
    ASSERT_TRUE(runUntil([&] { return server.hanging() == 1; }));
    EXPECT_FALSE(Game::data.hasGame());
}

// A refusal by the server takes another way than a lost connection: the dialog is shown, the game
// returns to the menu about five seconds later, and the callback is never called.
TEST_F(ConnectionTest, NewGameErrorShowsTheDialogAndLeavesForTheMenu) {
    struct Case {
        const char* name;
        std::string body;
        std::string text;
    };
    // The server's message is shown only when a code accompanies it and the message is text. The
    // other combinations fall back to "Unknown Error".
    const std::vector<Case> cases = {
        {"code 5 is an ordinary error here", R"({"code":5,"message":"Please sign in"})", "Please sign in"},
        {"no message", R"({"code":13})", "Unknown Error"},
        {"message without code", R"({"message":"odd"})", "Unknown Error"},
        {"message that is no text", R"({"code":13,"message":{"text":"odd"}})", "Unknown Error"},
    };
    for (const Case& c : cases) {
        *effects = RecordingEffects{};
        server.script("/actions/game.php", {FakeReply::json(c.body)});
        Calls calls;
        Connection::StartNewGame(std::nullopt, calls.callback(), false);
        // Waits for the dialog instead of using settle(), because on this path no callback comes
        // that could end the wait.
        ASSERT_TRUE(runUntil([&] { return !effects->dialogs.empty(); })) << c.name;
        ASSERT_EQ(effects->dialogs.size(), 1u);
        EXPECT_EQ(effects->dialogs[0].title, "Error");
        EXPECT_EQ(effects->dialogs[0].message, c.text) << c.name;
        EXPECT_EQ(effects->dialogs[0].param, ConnectionEffects::NEW_INSTANCE);
        // The two runs bracket the delay: at 4.9 seconds after the dialog nothing may have
        // happened yet, and at 5.1 the menu must have been opened.
        engine.runFor(4.9);
        EXPECT_EQ(effects->backToMenuCount, 0);
        engine.runFor(0.2);
        // The comparison is on the whole event list, so it fixes the order too: the dialog first,
        // then closing everything, then the main menu, with no other event between them.
        EXPECT_EQ(effects->events, (std::vector<std::string>{"dialog:Error", "closeAll", "mainMenu"})) << c.name;
        EXPECT_TRUE(effects->scenes.empty()) << "no session expiry";
        EXPECT_EQ(calls.size(), 0u);
        // Code 5 ends the session when it answers a user record refresh, but here the stored key
        // must survive it.
        EXPECT_EQ(Game::settings().userKey, kUserKey);
    }
}

// Both kinds of failure count as an attempt, a dropped connection and an answer that is not JSON.
// Three requests are made before the chain reports the connection message.
TEST_F(ConnectionTest, NewGameRetriesTwiceTwoSecondsApartThenGivesUp) {
    server.script("/actions/game.php", {FakeReply::reset(), FakeReply::text("<html>not json"), FakeReply::reset()});
    Calls calls;
    std::vector<double> sent;
    Connection::StartNewGame(std::nullopt, calls.callback(), false);
    // Notes the clock as each request reaches the server, so the pauses between attempts can be
    // measured afterwards.
    for (std::size_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(runUntil([&] { return server.requestCount() >= n; })) << n;
        sent.push_back(clock.time());
    }
    ASSERT_TRUE(settle(calls));
    const double answered = clock.time();
    EXPECT_EQ(calls.message(), Connection::MSG_CONNECTION);
    EXPECT_FALSE(calls.only().hasData());
    EXPECT_EQ(server.requestCount(), 3u) << "no fourth request";
    for (std::size_t i = 1; i < sent.size(); ++i) {
        EXPECT_GE(sent[i] - sent[i - 1], 2.0);
        EXPECT_LT(sent[i] - sent[i - 1], 2.5);
    }
    // The chain pauses once more after its third failure before it gives up. With pauses of about
    // two seconds the callback therefore comes roughly six seconds after the first request.
    EXPECT_GE(answered - sent[2], 2.0);
    EXPECT_LT(answered - sent[2], 2.6);
    EXPECT_EQ(Connection::count, 0);

    // A chain started afterwards begins again at its first attempt.
    server.script("/actions/game.php", {FakeReply::reset(), FakeReply::reset(),
                                        FakeReply::json(R"({"data":{"gameId":8,"value":3}})")});
    Calls next;
    Connection::StartNewGame(std::nullopt, next.callback(), false);
    ASSERT_TRUE(settle(next, 1, 20.0));
    ASSERT_NE(next.data<GameData>(), nullptr);
    EXPECT_EQ(next.data<GameData>()->gameID, "8");
    // Three requests of the failed chain and three of this one. Had the count been left at its old
    // value, the second chain would have given up before reaching its good third reply.
    EXPECT_EQ(server.requestCount(), 6u);
    EXPECT_EQ(Connection::count, 0);
}

TEST_F(ConnectionTest, NewGameCounterIsSharedByAllChains) {
    // Two chains failing side by side count into one counter: whichever reaches the fourth
    // attempt overall (its second) gives up and resets the count; the other then makes three
    // more attempts. Six requests, two callbacks.
    server.fallback("/actions/game.php", FakeReply::reset());
    Calls a, b;
    Connection::StartNewGame(std::nullopt, a.callback(), false);
    Connection::StartNewGame(std::nullopt, b.callback(), false);
    // Stops at the moment exactly one chain has given up, whichever it is. The next line then
    // waits for the one that has not reported yet.
    ASSERT_TRUE(runUntil([&] { return a.size() + b.size() == 1; }));
    ASSERT_TRUE(settle(a.size() == 1 ? b : a));
    EXPECT_EQ(a.message(), Connection::MSG_CONNECTION);
    EXPECT_EQ(b.message(), Connection::MSG_CONNECTION);
    // Three requests go out before the first chain gives up: one from that chain and two from the
    // other. The reset count then lets the survivor send three more, which makes six.
    EXPECT_EQ(server.requestCount(), 6u);
    EXPECT_EQ(Connection::count, 0);
}

// With the last argument true the chain first fetches the user record, stores it, pauses, and only
// then asks for the game.
TEST_F(ConnectionTest, NewGameAfterUserRecordRefresh) {
    server.script("/actions/user.php", {FakeReply::json(R"({"id":42,"username":"ann","undo_buttons":6})")});
    server.script("/actions/game.php", {FakeReply::json(R"({"data":{"gameId":70,"value":500}})")});
    Calls calls;
    Connection::StartNewGame(std::nullopt, calls.callback(), true);
    // At this point only the user request may have been sent. A game request started alongside it
    // would push the count past 1.
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 1; }));
    ASSERT_TRUE(runUntil([&] { return effects->payloadsSet == 1; }));
    const double refreshed = clock.time();
    ASSERT_TRUE(settle(calls));
    // The time runs from the moment the record was stored to the game's callback, so it includes
    // the two-second pause between the two exchanges.
    EXPECT_GE(clock.time() - refreshed, 2.0);
    ASSERT_TRUE(Game::payload().user.has_value());
    EXPECT_EQ(Game::payload().user->id, 42);
    EXPECT_EQ(Game::userUndos(), 6);
    EXPECT_EQ(calls.data<GameData>()->gameID, "70");
    EXPECT_TRUE(logs.contains(LogLevel::Warning, "USER INFO AND START NEW GAME"));
}

// Code 5 on the refresh leads to the splash scene, and the chain must end there: no game request,
// no return to the menu and no callback.
TEST_F(ConnectionTest, NewGameDoesNotFollowARefreshThatExpiredTheSession) {
    server.script("/actions/user.php", {FakeReply::json(R"({"code":5})")});
    Calls calls;
    Connection::StartNewGame(std::nullopt, calls.callback(), true);
    // Eight seconds outlast both the two-second pause before a new game and the five-second wait
    // before the menu, so either one would be noticed if it still happened.
    engine.runFor(8.0);
    EXPECT_EQ(effects->scenes, std::vector<std::string>{"splash"});
    EXPECT_EQ(server.requestCount(), 1u) << "no new game after the expiry";
    EXPECT_EQ(effects->backToMenuCount, 0);
    EXPECT_EQ(calls.size(), 0u);
}

// Runs the free undo and the ordinary undo through one table. In each row the callback must come,
// and a failure is reported either by a dialog or by a message, not by both.
TEST_F(ConnectionTest, UndoExchanges) {
    Payload payload;
    payload.user = FullUserPayload{};
    payload.user->id = 1;
    // This stored balance is what the "undo without balance" row expects back, because an answer
    // without "undos" falls back to it.
    payload.user->undo_buttons = 4;
    Game::setPayload(payload);
    Game::data.gameID = "55";
    struct Case {
        const char* name;
        bool free;
        FakeReply reply;
        // Stays empty on success and also on a refusal, since in that case the dialog has already
        // told the player.
        std::optional<std::string> message;
        std::optional<std::string> text;
        std::optional<int> balance;
        bool dialog;
    };
    // The "undo" row answers 2, yet the row after it still expects 4. The new balance is handed to
    // the callback and the stored record is left as it was. An answer with status 500 fails even
    // though its body is well formed.
    const std::vector<Case> cases = {
        {"free", true, FakeReply::json(R"({"data":"OK"})"), std::nullopt, "OK", std::nullopt, false},
        {"free refused", true, FakeReply::json(R"({"code":14,"message":"Not now"})"), std::nullopt, std::nullopt,
         std::nullopt, true},
        {"free down", true, FakeReply::reset(), Connection::MSG_CONNECTION_ERROR, std::nullopt, std::nullopt, false},
        // Nothing was shown for these: each reports the exchange's own message once.
        {"free not json", true, FakeReply::text("oops"), Connection::MSG_CONNECTION_ERROR, std::nullopt, std::nullopt,
         false},
        {"free granted nothing", true, FakeReply::json(R"({"data":null})"), Connection::MSG_CONNECTION_ERROR,
         std::nullopt, std::nullopt, false},
        {"undo data false", false, FakeReply::json(R"({"data":false})"), Connection::MSG_CONNECTION_ERROR, std::nullopt,
         std::nullopt, false},
        {"undo balance not a number", false, FakeReply::json(R"({"data":{"undos":"many"}})"),
         Connection::MSG_CONNECTION_ERROR, std::nullopt, std::nullopt, false},
        {"undo not json", false, FakeReply::text("<html>"), Connection::MSG_CONNECTION_ERROR, std::nullopt,
         std::nullopt, false},
        {"undo redirected", false, FakeReply::text("", 302), Connection::MSG_CONNECTION_ERROR, std::nullopt,
         std::nullopt, false},
        {"undo", false, FakeReply::json(R"({"data":{"undos":2}})"), std::nullopt, std::nullopt, 2, false},
        {"undo without balance", false, FakeReply::json(R"({"data":{}})"), std::nullopt, std::nullopt, 4, false},
        {"undo refused", false, FakeReply::json(R"({"code":16})"), std::nullopt, std::nullopt, std::nullopt, true},
        {"undo 500", false, FakeReply::json(R"({"data":{"undos":2}})", 500), Connection::MSG_CONNECTION_ERROR,
         std::nullopt, std::nullopt, false},
    };
    for (const Case& c : cases) {
        // Only the dialogs are reset between rows, so that the size check below counts those of
        // the current row alone.
        effects->dialogs.clear();
        server.script("/actions/game.php", {c.reply});
        Calls calls;
        if (c.free) {
            Connection::AddFreeUndo(calls.callback());
        } else {
            Connection::UseUndo(calls.callback());
        }
        ASSERT_TRUE(settle(calls)) << c.name;
        EXPECT_EQ(calls.message(), c.message) << c.name;
        // The two exchanges hand over different types, text for a free undo and a 32-bit number
        // for an ordinary one. A row that expects neither must come back without data.
        if (c.text) {
            ASSERT_NE(calls.data<std::string>(), nullptr) << c.name;
            EXPECT_EQ(*calls.data<std::string>(), *c.text);
        } else if (c.balance) {
            ASSERT_NE(calls.data<std::int32_t>(), nullptr) << c.name;
            EXPECT_EQ(*calls.data<std::int32_t>(), *c.balance);
        } else {
            EXPECT_FALSE(calls.only().hasData()) << c.name;
        }
        EXPECT_EQ(effects->dialogs.size(), c.dialog ? 1u : 0u) << c.name;
        EXPECT_EQ(lastRequest().field("game_id"), "55");
    }
}

TEST_F(ConnectionTest, WinnersAndDailyScores) {
    // The five replies are used up in the order of the requests below: winners, scores, then a
    // refused and an empty winners answer, and a broken scores answer. Moving a call would pair it
    // with the wrong reply.
    server.script("/actions/global.php",
                  {FakeReply::json(R"({"data":[["2026-05-30","33","250.5","12","7","ann","http://x/a.png"],)"
                                   R"(["2026-05-29","30","100","0","8"]]})"),
                   FakeReply::json(R"({"data":{"2026-06-01":{"g1":[3,5]}}})"),
                   FakeReply::json(R"({"code":3,"message":"No such day"})"),
                   FakeReply::json(R"({"nothing":1})"),
                   FakeReply::json(R"({"data":{"x":"not a map"}})")});
    Calls winners;
    Connection::GetWinners(7, winners.callback());
    ASSERT_TRUE(settle(winners));
    const Winners* w = winners.data<Winners>();
    ASSERT_NE(w, nullptr);
    // The rows are arrays read by position, with numbers sent as text: "33" becomes the score and
    // "250.5" the amount. The second row stops after the user id, so its name must be absent, not
    // empty text.
    ASSERT_EQ(w->Data.size(), 2u);
    EXPECT_EQ(w->Data[0].score, 33);
    EXPECT_FLOAT_EQ(w->Data[0].amount, 250.5f);
    EXPECT_EQ(w->Data[0].username, "ann");
    EXPECT_EQ(w->Data[1].userId, 8);
    EXPECT_FALSE(w->Data[1].username.has_value());
    EXPECT_TRUE(logs.containsText("winners === "));

    Calls scores;
    Connection::GetScorexs("7", scores.callback());
    ASSERT_TRUE(settle(scores));
    const DailyRounds* d = scores.data<DailyRounds>();
    ASSERT_NE(d, nullptr);
    // The data is a map of days, each holding a map of games with their numbers. Every level is
    // tested for null before the next one is looked up in it.
    ASSERT_NE(d->data.find("2026-06-01"), nullptr);
    const auto* day = d->data.find("2026-06-01");
    ASSERT_NE(day->find("g1"), nullptr);
    EXPECT_EQ(*day->find("g1"), (std::vector<std::int32_t>{3, 5}));

    Calls refused, empty, broken;
    Connection::GetWinners(7, refused.callback());
    ASSERT_TRUE(settle(refused));
    EXPECT_FALSE(refused.only().hasData());
    // A refusal shows its own dialog, so the callback gets neither data nor a message and the
    // caller does not report it twice.
    EXPECT_FALSE(refused.message().has_value());
    ASSERT_EQ(effects->dialogs.size(), 1u);
    EXPECT_EQ(effects->dialogs[0].message, "No such day");
    Connection::GetWinners(7, empty.callback());
    ASSERT_TRUE(settle(empty));
    EXPECT_FALSE(empty.only().hasData());
    EXPECT_EQ(empty.message(), Connection::MSG_CONNECTION) << "neither code nor data: nothing was shown";
    // Still the one dialog of the refused request above. The empty answer added none, which is why
    // it must carry a message.
    EXPECT_EQ(effects->dialogs.size(), 1u);
    Connection::GetScorexs("7", broken.callback());
    ASSERT_TRUE(settle(broken));
    EXPECT_EQ(broken.message(), Connection::MSG_CONNECTION);
}

TEST_F(ConnectionTest, LoggedAnswersAreCappedWithTheirFullLength) {
    // A hostile server's large answers must not fill the log: a few KB of each, and its length.
    const std::string page = "<html>" + std::string(200 * 1024, 'x');
    server.fallback("/actions/game.php", FakeReply::text(page));
    // This answer is valid JSON with a long filler member, whereas the page above is not JSON at
    // all. Between them they cover logging of both a usable and an unusable answer.
    server.fallback("/actions/global.php", FakeReply::json("{\"data\":[],\"pad\":\"" + std::string(200 * 1024, 'y') + "\"}"));
    Calls calls;
    Connection::UseUndo(calls.callback());
    Connection::GetWinners(1, calls.callback());
    ASSERT_TRUE(settle(calls, 2));
    std::size_t longest = 0;
    for (const auto& line : logs.lines()) longest = std::max(longest, line.text.size());
    // The limit applies to the longest line of the whole log, 3072 characters, while both bodies
    // are over 200 KB.
    EXPECT_LE(longest, 3u * 1024u);
    // The full length is 6 characters of "<html>" plus 204800 of filler, so the line must say
    // "(204806 bytes)".
    EXPECT_TRUE(logs.containsText("(" + std::to_string(page.size()) + " bytes)"));
}

TEST_F(ConnectionTest, StopAllSilencesRequestsInFlight) {
    server.fallback("/actions/user.php", FakeReply::hang());
    server.fallback("/actions/game.php", FakeReply::reset());
    Calls calls;
    Connection::GetUserInfo(calls.callback());
    Connection::Login("ann", "pw", calls.callback());
    Connection::StartNewGame(std::nullopt, calls.callback(), false);
    // The user info and login requests hang while the game request is reset. StopAll() is thus
    // called with two open transfers and one chain waiting to retry.
    ASSERT_TRUE(runUntil([&] { return server.hanging() == 2 && server.requestCount() >= 3; }));
    const int countBefore = Connection::count;
    Connection::StopAll();
    EXPECT_EQ(Connection::RunningCount(), 0u);
    EXPECT_EQ(http->activeTransfers(), 0u);
    // Far longer than the pause between attempts, so a chain that had survived would have sent its
    // next request by now.
    engine.runFor(10.0);
    EXPECT_EQ(calls.size(), 0u);
    EXPECT_EQ(server.requestCount(), 3u) << "the new-game chain was cut";
    EXPECT_EQ(Connection::count, countBefore) << "the counter keeps its value";
}

TEST_F(ConnectionTest, RequestHandleTellsWhenTheRequestEnded) {
    server.script("/actions/user.php", {FakeReply::text("ok")});
    RequestHandle handle = Connection::SendReview(3, nullptr);
    EXPECT_TRUE(handle.running());
    bool waited = false;
    // Declared after the flag and therefore destroyed before it, so the routine cannot outlive the
    // variable it writes to.
    RoutineOwner owner(engine);
    // The handle and the flag are passed as parameters because a coroutine copies its parameters
    // into its own frame. Captures would live in the temporary lambda, which is gone once this
    // statement ends.
    owner.start([](RequestHandle h, bool* flag) -> Routine {
        auto ended = h.wait();
        co_await ended;
        *flag = true;
    }(handle, &waited));
    ASSERT_TRUE(runUntil([&] { return waited; }));
    EXPECT_FALSE(handle.running());
}

}  // namespace
}  // namespace zorvex::testing
