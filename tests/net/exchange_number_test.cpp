// The board's two exchanges: the next number with its time-out, and the speed play start.
#include "net/exchanges/number_exchange.h"
#include "net/records/date_time.h"
#include "tests/net/connection_fixture.h"

namespace zorvex::testing {
namespace {

// Two recorders show how a spin ended: answers grows when the number callback runs, abandons when
// the give-up callback does. A test scripts the server, starts a spin on board and then drives the
// engine until one of them changes.
class NumberExchangeTest : public ConnectionTest {
protected:
    RoutineOwner board{engine};
    std::vector<NumberAnswer> answers;
    int abandons = 0;

    void SetUp() override {
        // The base fixture is set up first. The id 900 must come back in the game_id field, and 42
        // is the user the leader cases compare with.
        ConnectionTest::SetUp();
        Game::data.gameID = "900";
        Game::userID = 42;
    }
    // Starts one request; nullopt means that no tile was chosen. The callbacks do nothing but
    // record, and the returned id lets a test stop the routine midway.
    RoutineId spin(std::optional<int> tile) {
        return board.start(NumberExchange::requestNumber(
            tile, [this](NumberAnswer a) { answers.push_back(std::move(a)); }, [this] { ++abandons; }));
    }
    // True for either outcome, so a wait on it also ends when the wrong callback runs, and the
    // checks after it can say which one it was.
    bool finished() const { return !answers.empty() || abandons > 0; }
    // Replaces the stored game with one whose today list holds a single row, this id with score
    // 50. A later score of 70 can therefore only have come from a reply.
    void setTodayLeader(int id) {
        GamePayload game;
        game.leaderboards.emplace();
        LeaderboardEntryPayload first;
        first.user = UserPayload{};
        first.user->id = id;
        first.score = 50;
        game.leaderboards->today = {first};
        Game::payload().game = game;
    }
};

TEST_F(NumberExchangeTest, SendsTheTileOnlyWhenOneWasChosen) {
    // A fallback rather than a script, because both spins get the same reply.
    server.fallback("/actions/game.php", FakeReply::json(R"({"data":{"value":5}})"));
    spin(12);
    // The first answer is awaited before the second spin starts, so all[0] is surely the request
    // with the tile.
    ASSERT_TRUE(runUntil([&] { return answers.size() == 1; }));
    spin(std::nullopt);
    ASSERT_TRUE(runUntil([&] { return answers.size() == 2; }));
    auto all = server.requests();
    // The comparison covers the order of the fields as well as their names.
    EXPECT_EQ(all[0].fieldNames(), (std::vector<std::string>{"action", "user_key", "game_id", "tile"}));
    EXPECT_EQ(all[0].field("tile"), "12");
    EXPECT_EQ(all[0].field("game_id"), "900");
    EXPECT_EQ(all[1].fieldNames(), (std::vector<std::string>{"action", "user_key", "game_id"}));
}

TEST_F(NumberExchangeTest, ReadsEveryKindOfAnswer) {
    using std::chrono::system_clock;
    // One reply with what must be read from it. leaderBefore is the id stored as today's leader
    // before the spin; endtime says only whether an end time is present, not which.
    struct Case {
        const char* name;
        std::string data;
        int leaderBefore;
        std::int32_t status;
        std::int32_t num;
        std::int32_t undoable;
        bool endtime;
        bool free;
        bool leaderChanged;
        std::optional<bool> counted;
    };
    // A loss with undos left is GAME_LOSE, without them GAME_END; a win reports 0 undos even when
    // the reply says 2. With leader 7 stored, a today_top of 8 changes the leader, and 42, the
    // player, also turns the status into its HIGHSCORE form. With 42 already stored nothing
    // changes. Numbers of 1e12 either way are clamped to the 32-bit limits; the lower one is
    // written -2147483647 - 1 because 2147483648 does not fit an int before the minus applies.
    const std::vector<Case> cases = {
        {"goes on", R"({"value":412})", 7, GAME_PLAYING, 412, 0, false, false, false, std::nullopt},
        {"goes on in a speed play", R"({"value":3,"speedplay":"2026-06-01T12:00:30Z","numbers":[1]})", 7,
         GAME_PLAYING, 3, 0, true, false, false, std::nullopt},
        {"free speed play", R"({"value":8,"freespeed":1})", 7, GAME_PLAYING, 8, 0, false, true, false, std::nullopt},
        {"won", R"({"status":"W","value":0,"undos":2,"today":{"score":9,"rank":1}})", 7, GAME_WIN, 0, 0, false,
         false, false, std::nullopt},
        {"won without a number", R"({"status":"W"})", 7, GAME_WIN, 0, 0, false, false, false, std::nullopt},
        {"lost with undo", R"({"status":"L","value":999,"undos":2})", 7, GAME_LOSE, 999, 2, false, false, false, std::nullopt},
        {"over", R"({"status":"L","value":999})", 7, GAME_END, 999, 0, false, false, false, std::nullopt},
        {"another leader", R"({"status":"L","value":1,"undos":1,"today_top":{"user_id":8,"score":70}})", 7, GAME_LOSE,
         1, 1, false, false, true, std::nullopt},
        {"the player leads now", R"({"status":"L","value":1,"undos":1,"today_top":{"user_id":42,"score":70}})", 7,
         GAME_LOSE_HIGHSCORE, 1, 1, false, false, true, std::nullopt},
        {"the player leads now, over", R"({"status":"L","value":1,"today_top":{"user_id":42,"score":70}})", 7,
         GAME_END_HIGHSCORE, 1, 0, false, false, true, std::nullopt},
        {"the player led already", R"({"status":"L","value":1,"today_top":{"user_id":42,"score":70}})", 42, GAME_END,
         1, 0, false, false, false, std::nullopt},
        {"numbers beyond range", R"({"status":"L","value":-1e12,"undos":1e12})", 7, GAME_LOSE, -2147483647 - 1,
         2147483647, false, false, false, std::nullopt},
        // Whether the round's points are on the day: only a true or false is taken.
        {"lost, not on the day", R"({"status":"L","value":2,"undos":1,"today":{"score":0,"rank":0,"counted":false}})", 7,
         GAME_LOSE, 2, 1, false, false, false, false},
        {"over, on the day", R"({"status":"L","value":2,"today":{"score":9,"rank":3,"counted":true}})", 7, GAME_END, 2, 0,
         false, false, false, true},
        {"won, not on the day", R"({"status":"W","value":0,"today":{"score":0,"rank":0,"counted":false}})", 7, GAME_WIN,
         0, 0, false, false, false, false},
        {"counted as text", R"({"status":"L","value":2,"today":{"score":9,"rank":3,"counted":"false"}})", 7, GAME_END, 2,
         0, false, false, false, std::nullopt},
        {"counted as a number", R"({"status":"W","value":0,"today":{"score":9,"rank":3,"counted":0}})", 7, GAME_WIN, 0, 0,
         false, false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Without this the last case's answer would make finished() true at once and the wait
        // would end before the new reply.
        answers.clear();
        // The search for error lines below must see this case's lines alone.
        logs.clear();
        // Set anew for each case, since a case with a new leader overwrites the stored row.
        setTodayLeader(c.leaderBefore);
        server.script("/actions/game.php", {FakeReply::json("{\"data\":" + c.data + "}")});
        spin(1);
        ASSERT_TRUE(runUntil([&] { return finished(); })) << c.name;
        // Must hold before answers[0] is touched; it also catches a number callback that ran twice
        // or a spin that was abandoned instead.
        ASSERT_EQ(answers.size(), 1u) << c.name;
        const NumberAnswer& a = answers[0];
        EXPECT_EQ(a.status, c.status) << c.name;
        EXPECT_EQ(a.num, c.num) << c.name;
        EXPECT_EQ(a.undoable, c.undoable) << c.name;
        EXPECT_EQ(a.endtime.has_value(), c.endtime) << c.name;
        EXPECT_EQ(a.free, c.free) << c.name;
        EXPECT_EQ(a.leaderChanged, c.leaderChanged) << c.name;
        EXPECT_EQ(a.counted, c.counted) << c.name;
        // An ordinary answer leaves out the members it has no use for; that is no error.
        for (const auto& line : logs.lines()) EXPECT_NE(line.level, LogLevel::Error) << c.name << ": " << line.text;
        // The exchange writes a new leader into the shared game payload, so the effect is checked
        // there and not just in the answer.
        const auto& today = Game::payload().game->leaderboards->today;
        ASSERT_EQ(today.size(), 1u);
        // today_top carries an id and a score but no name, hence the "?" for the username. The 70
        // replaces the 50 from setTodayLeader.
        if (c.leaderChanged) {
            EXPECT_NE(today[0].user->id, c.leaderBefore) << c.name;
            EXPECT_EQ(today[0].user->username, "?");
            EXPECT_EQ(today[0].score, 70);
        } else {
            EXPECT_EQ(today[0].user->id, c.leaderBefore) << c.name;
        }
    }
    // abandons is not reset inside the loop, so one check covers the whole table.
    EXPECT_EQ(abandons, 0);
}

TEST_F(NumberExchangeTest, StatusAnswersCarryTodayAndTheRankingInOrder) {
    // The rows arrive with ranks 7, 5 and 6 in their fifth column. The player's row says 41 while
    // today says 31, which shows which of the two the answer's score is taken from.
    server.script("/actions/game.php",
                  {FakeReply::json(R"({"data":{"status":"L","value":40,"today":{"score":31,"rank":6},"ranking":[)"
                                   R"(["9","1","40","2026-06-01 10:00:00","7","cy",""],)"
                                   R"(["8","2","45","2026-06-01 10:00:00","5","bo",""],)"
                                   R"(["42","3","41","2026-06-01 10:00:00","6","ann",""]]}})")});
    spin(3);
    ASSERT_TRUE(runUntil([&] { return finished(); }));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].score, 31);
    EXPECT_EQ(answers[0].rank, 6);
    ASSERT_TRUE(answers[0].r.has_value());
    std::vector<int> ranks;
    for (const auto& row : answers[0].r->Data) ranks.push_back(row.rank);
    // The rows come out sorted by rank, not in the order of the reply.
    EXPECT_EQ(ranks, (std::vector<int>{5, 6, 7}));
    // The reply has ranking as a bare array, but the logged text has it wrapped in an object under
    // data.
    EXPECT_TRUE(logs.containsText("ranking === {\"data\":[["));
}

TEST_F(NumberExchangeTest, FailuresAbandonTheSpinWithTheConnectionDialog) {
    // The status 500 reply has a usable body, so the status alone must be enough to fail it. The
    // truncated one announces 64 bytes and sends 13 before the connection closes.
    const std::vector<std::pair<const char*, FakeReply>> cases = {
        {"reset", FakeReply::reset()},
        {"status 500", FakeReply::json(R"({"data":{"value":3}})", 500)},
        {"not json", FakeReply::text("<html>")},
        {"truncated", FakeReply::truncated(R"({"data":{"val)", 64)},
        {"error code", FakeReply::json(R"({"code":10,"message":"Invalid move"})")},
        {"data of wrong type", FakeReply::json(R"({"dat":{"value":3}})")},
    };
    for (const auto& [name, reply] : cases) {
        *effects = RecordingEffects{};
        // finished() looks at both recorders, so both are cleared or the next wait would end at
        // once.
        abandons = 0;
        answers.clear();
        server.script("/actions/game.php", {reply});
        spin(4);
        ASSERT_TRUE(runUntil([&] { return finished(); })) << name;
        // Runs on a little after the outcome, so that a second abandon or another dialog would
        // show up in the counts below.
        engine.runFor(0.2);
        EXPECT_EQ(abandons, 1) << name;
        EXPECT_TRUE(answers.empty()) << name;
        // The order matters: open windows are closed before the dialog appears, otherwise closeAll
        // would take the dialog down too.
        EXPECT_EQ(effects->events, (std::vector<std::string>{"closeAll", "dialog:Sorry"})) << name;
        EXPECT_EQ(effects->dialogs[0].message, NumberExchange::MSG_NO_NUMBER);
        EXPECT_EQ(effects->dialogs[0].btnText, "Okay");
    }
}

TEST_F(NumberExchangeTest, TenSecondsWithoutAnAnswerAbandonTheSpin) {
    server.script("/actions/game.php", {FakeReply::hang()});
    spin(4);
    // The clock is read only once the server holds the request, so the time to connect is not
    // counted in the ten seconds.
    ASSERT_TRUE(runUntil([&] { return server.hanging() == 1; }));
    const double sent = clock.time();
    // Runs to just short of the time-out; the next check shows that the spin has not been given up
    // early.
    engine.runUntil([&] { return finished(); }, 9.8);
    EXPECT_EQ(abandons, 0);
    ASSERT_TRUE(runUntil([&] { return finished(); }));
    // The give-up must fall between 9.8 and 10.2 seconds after the request was seen hanging.
    EXPECT_GE(clock.time() - sent, 9.8);
    EXPECT_LE(clock.time() - sent, 10.2);
    EXPECT_EQ(abandons, 1);
    EXPECT_EQ(http->activeTransfers(), 0u) << "the late answer is never read";
    // Five more seconds show that the time-out fires once and that no answer turns up after it.
    engine.runFor(5.0);
    EXPECT_EQ(abandons, 1);
    EXPECT_TRUE(answers.empty());
}

TEST_F(NumberExchangeTest, StoppedSpinCallsNobody) {
    server.script("/actions/game.php", {FakeReply::hang()});
    const RoutineId id = spin(4);
    ASSERT_TRUE(runUntil([&] { return server.hanging() == 1; }));
    // Stopped while the request is still open, so the routine has both a transfer and a running
    // time-out to let go of.
    board.stop(id);
    // Twelve seconds go past the ten-second time-out, so a timer that outlived the stop would have
    // called abandon by now.
    engine.runFor(12.0);
    EXPECT_FALSE(finished());
    EXPECT_EQ(http->activeTransfers(), 0u);
    EXPECT_TRUE(effects->events.empty());
}

// Adds the speed play start to the spin fixture and uses the same game, user and board. Its
// callback has a single form: an end time, or nullopt when none could be had.
class SpeedPlayTest : public NumberExchangeTest {
protected:
    // One entry per callback. An empty vector means nobody was called yet, while an entry holding
    // nullopt means the start was answered without an end time.
    std::vector<std::optional<std::chrono::system_clock::time_point>> ends;
    void start() {
        board.start(NumberExchange::speedPlay([this](std::optional<SpeedPlayEnd> end) {
            ends.push_back(end ? std::optional(end->end) : std::nullopt);
        }));
    }
    // Writes a time in the form the replies use for the end of the window.
    static std::string at(std::chrono::system_clock::time_point t) { return FormatRoundTripTime(t); }
};

TEST_F(SpeedPlayTest, AsksForTheEndTimeBehindTheBackdrop) {
    const auto now = clock.utcNow();
    server.script("/actions/game.php", {FakeReply::json("{\"data\":{\"value\":\"" + at(now + std::chrono::seconds(33)) + "\"}}")});
    start();
    ASSERT_TRUE(runUntil([&] { return !ends.empty(); }));
    // An end 33 s away lies within the 34 s window, so the start goes ahead without waiting.
    EXPECT_LT(clock.utcNow() - now, std::chrono::seconds(1));
    ASSERT_TRUE(ends[0].has_value());
    // The time travels as text with three decimals, so anything finer than a millisecond is cut on
    // both sides before comparing.
    EXPECT_EQ(std::chrono::floor<std::chrono::milliseconds>(*ends[0]),
              std::chrono::floor<std::chrono::milliseconds>(now + std::chrono::seconds(33)));
    EXPECT_EQ(lastRequest().fieldNames(), (std::vector<std::string>{"action", "game_id", "user_key"}));
    EXPECT_EQ(lastRequest().field("action"), "speedplay");
    // The backdrop goes up for the request and comes down again after it, with no dialog between.
    EXPECT_EQ(effects->events, (std::vector<std::string>{"backdrop", "closeWindow"}));
}

TEST_F(SpeedPlayTest, WaitsWhenTheServerClockIsAhead) {
    const auto now = clock.utcNow();
    // An end 40 s away is 6 s more than the 34 s window, so the start is held back for those 6 s.
    server.script("/actions/game.php", {FakeReply::json("{\"data\":{\"value\":\"" + at(now + std::chrono::seconds(40)) + "\"}}")});
    start();
    ASSERT_TRUE(runUntil([&] { return !ends.empty(); }));
    const auto waited = std::chrono::duration<double>(clock.utcNow() - now).count();
    EXPECT_GE(waited, 6.0);
    EXPECT_LT(waited, 6.5);
    ASSERT_TRUE(ends[0].has_value());
}

TEST_F(SpeedPlayTest, AnyFailureGivesNoEndTime) {
    const std::vector<std::pair<const char*, FakeReply>> cases = {
        {"refused", FakeReply::json(R"({"code":17,"message":"No speed play"})")},
        {"unreadable time", FakeReply::json(R"({"data":{"value":"tomorrow"}})")},
        {"time as number", FakeReply::json(R"({"data":{"value":1767225600}})")},
        {"not json", FakeReply::text("<html>")},
        {"reset", FakeReply::reset()},
    };
    for (const auto& [name, reply] : cases) {
        ends.clear();
        // The list would otherwise grow from case to case and never match the single pair expected
        // below.
        effects->events.clear();
        server.script("/actions/game.php", {reply});
        start();
        ASSERT_TRUE(runUntil([&] { return !ends.empty(); })) << name;
        // A little more time, so that a second callback would be counted.
        engine.runFor(0.1);
        ASSERT_EQ(ends.size(), 1u) << name;
        EXPECT_FALSE(ends[0].has_value()) << name;
        // Unlike a failed spin, a failed start shows no dialog; the caller learns of it through
        // the empty end time alone.
        EXPECT_EQ(effects->events, (std::vector<std::string>{"backdrop", "closeWindow"})) << name;
    }
}

// The server's clock says the window began now; this device's clock is far off either way. The
// end is read against the answer's Date and counted from its arrival on game time: no wait, and
// the window is the server's 33 s (the Date counts whole seconds: within one).
TEST_F(SpeedPlayTest, ASkewedDeviceClockNeitherDelaysNorMovesTheWindow) {
    using std::chrono::minutes;
    for (const minutes skew : {minutes(-10), minutes(10), minutes(-180), minutes(180)}) {
        // Cut to whole seconds because the Date header cannot carry fractions; header and end time
        // are then exactly 33 s apart.
        const DateTime serverNow = std::chrono::floor<std::chrono::seconds>(clock.utcNow());
        clock.setUtc(serverNow + skew);
        std::vector<std::optional<SpeedPlayEnd>> got;
        FakeReply reply = FakeReply::json("{\"data\":{\"value\":\"" + at(serverNow + std::chrono::seconds(33)) + "\"}}");
        // The header gives the server's own time, which is what the end is measured against. With
        // a skew of 10 minutes the device clock alone would put the end more than 9 minutes in the
        // past.
        reply.headers = {{"Date", formatHttpDate(serverNow)}};
        server.script("/actions/game.php", {reply});
        effects->events.clear();
        const double asked = clock.time();
        board.start(NumberExchange::speedPlay([&](std::optional<SpeedPlayEnd> e) { got.push_back(e); }));
        ASSERT_TRUE(runUntil([&] { return !got.empty(); })) << skew.count();
        EXPECT_LT(clock.time() - asked, 1.0) << "no wait for this device's clock, skew " << skew.count();
        ASSERT_TRUE(got[0].has_value());
        EXPECT_EQ(got[0]->end, serverNow + std::chrono::seconds(33));
        // endsAt is on the scale of clock.time(), not a calendar time, so it can be compared
        // directly whatever the skew.
        EXPECT_NEAR(got[0]->endsAt - clock.time(), 33.0, 1.0) << skew.count();
        EXPECT_EQ(effects->events, (std::vector<std::string>{"backdrop", "closeWindow"}));
        // Undoes the skew; the next pass reads its serverNow from this clock and would otherwise
        // start from a shifted time.
        clock.setUtc(serverNow);
    }
}

// However far off the answer puts the end, the start waits at most 10 s and the window is at
// most 34 s.
TEST_F(SpeedPlayTest, AnEndFarAheadIsWaitedForBriefly) {
    const auto now = clock.utcNow();
    // Two hours are 7200 s, so without a limit the start would wait 7166 s for the 34 s window to
    // open.
    server.script("/actions/game.php", {FakeReply::json("{\"data\":{\"value\":\"" + at(now + std::chrono::hours(2)) + "\"}}")});
    std::vector<std::optional<SpeedPlayEnd>> got;
    const double asked = clock.time();
    board.start(NumberExchange::speedPlay([&](std::optional<SpeedPlayEnd> e) { got.push_back(e); }));
    // The wait itself takes about 10 s, so this limit is set well above it.
    ASSERT_TRUE(runUntil([&] { return !got.empty(); }, 30));
    EXPECT_NEAR(clock.time() - asked, NumberExchange::SPEED_START_WAIT, 0.5);
    ASSERT_TRUE(got[0].has_value());
    // The tiny allowance is for rounding in the floating-point subtraction.
    EXPECT_LE(got[0]->endsAt - clock.time(), NumberExchange::SPEED_WINDOW + 1e-9);
    EXPECT_EQ(effects->events, (std::vector<std::string>{"backdrop", "closeWindow"}));
}

TEST_F(SpeedPlayTest, AStalledAnswerOrAStoppedStartTakesTheBackdropDown) {
    server.script("/actions/game.php", {FakeReply::hang()});
    start();
    ASSERT_TRUE(runUntil([&] { return !ends.empty(); }, 15));
    EXPECT_FALSE(ends[0].has_value());
    EXPECT_EQ(effects->events, (std::vector<std::string>{"backdrop", "closeWindow"}));

    effects->events.clear();
    server.script("/actions/game.php", {FakeReply::hang()});
    // This callback would add to ends as well, so the count staying at 1 from the first half
    // proves that it did not run.
    const RoutineId id = board.start(NumberExchange::speedPlay([this](std::optional<SpeedPlayEnd>) { ends.push_back(std::nullopt); }));
    // One second lets the backdrop go up and the request get under way before the stop.
    engine.runFor(1.0);
    board.stop(id);
    EXPECT_EQ(effects->events, (std::vector<std::string>{"backdrop", "closeWindow"})) << "the screen is never left locked";
    EXPECT_EQ(ends.size(), 1u) << "a stopped start calls nobody";
}

TEST(HttpDate, ReadsAndWritesTheFixedForm) {
    using namespace std::chrono;
    const DateTime t = sys_days{1994y / November / 6} + 8h + 49min + 37s;
    EXPECT_EQ(formatHttpDate(t), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), t);
    // A round trip through both functions on the last second of a day, with a weekday that the
    // writer has to work out.
    EXPECT_EQ(parseHttpDate(formatHttpDate(sys_days{2026y / December / 24} + 23h + 59min + 59s)),
              sys_days{2026y / December / 24} + 23h + 59min + 59s);
    // Refused in turn: a weekday that does not fit the date, a day November lacks, the older long
    // form, hour 25, a zone other than GMT, empty text and the ISO form.
    for (const char* bad : {"Mon, 06 Nov 1994 08:49:37 GMT", "Sun, 31 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                            "Sun, 06 Nov 1994 25:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 UTC", "", "1994-11-06T08:49:37Z"})
        EXPECT_FALSE(parseHttpDate(bad)) << bad;
}

TEST(RoundTripTime, ReadsTheIsoForms) {
    using namespace std::chrono;
    const auto base = sys_days{2026y / June / 1} + 12h;
    struct Case {
        const char* text;
        std::optional<system_clock::time_point> expected;
    };
    // The offsets are taken off to reach noon: 14:00 at +02:00 and 07:30 at -0430 are both 12:00
    // UTC. A time without a zone counts as UTC, and spaces at either end are ignored. A date
    // alone, 30 February and hour 24 give nothing.
    const std::vector<Case> cases = {
        {"2026-06-01T12:00:00Z", base},
        {"2026-06-01T12:00:00.2500000Z", base + 250ms},
        {"2026-06-01T14:00:00+02:00", base},
        {"2026-06-01T07:30:00-0430", base},
        {"2026-06-01 12:00:00", base},
        {" 2026-06-01T12:00:00Z ", base},
        {"2026-02-30T12:00:00Z", std::nullopt},
        {"2026-06-01T24:00:00Z", std::nullopt},
        {"2026-06-01T12:00:00Q", std::nullopt},
        {"2026-06-01", std::nullopt},
        {"", std::nullopt},
        {"undefined", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseRoundTripTime(c.text), c.expected) << c.text;
    // Writing gives three decimals and a Z, though reading also accepts seven.
    EXPECT_EQ(FormatRoundTripTime(base + 250ms), "2026-06-01T12:00:00.250Z");
}

}  // namespace
}  // namespace zorvex::testing
