#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <thread>

#include "game/rules/board_rules.h"
#include "server/core/calendar.h"
#include "tests/server/server_fixture.h"

namespace zorvex::server::testing {
namespace {

// One player's round as the client plays it: the test keeps its own board and picks slots with
// the shared rules.
struct Round {
    HttpClient* http;
    std::string key;
    std::string gameId;
    int pending = 0;
    rules::Board board{};

    Reply send(const Fields& f) { return http->post("actions/game.php", f); }

    json start() {
        const json r = send({{"action", "newgame"}, {"user_key", key}}).doc();
        gameId = std::to_string(static_cast<long long>(r.getObject("data").getNumber("gameId")));
        pending = static_cast<int>(r.getObject("data").getNumber("value"));
        return r;
    }
    json place(int tile) {
        const json r = send({{"action", "getnumber"}, {"user_key", key}, {"game_id", gameId}, {"tile", std::to_string(tile)}}).doc();
        if (r.has("data")) {
            board[static_cast<std::size_t>(tile - 1)] = pending;
            pending = static_cast<int>(r.getObject("data").getNumber("value"));
        }
        return r;
    }
    json spin() {
        const json r = send({{"action", "getnumber"}, {"user_key", key}, {"game_id", gameId}}).doc();
        if (r.has("data")) pending = static_cast<int>(r.getObject("data").getNumber("value"));
        return r;
    }
    json action(const char* name, const Fields& extra = {}) {
        return send(concat({{"action", name}, {"user_key", key}, {"game_id", gameId}}, extra)).doc();
    }

    // The legal slot (1..33) nearest to where the pending number would sit on an even spread.
    int chooseTile() const {
        std::array<int, rules::SLOT_COUNT> slots{};
        const int n = rules::legalSlots(board, pending, slots);
        if (n == 0) return 0;
        const double ideal = (pending - 1) * 33.0 / 1000.0;
        int best = slots[0];
        for (int i = 0; i < n; ++i) {
            if (std::abs(slots[static_cast<std::size_t>(i)] - ideal) < std::abs(best - ideal)) best = slots[static_cast<std::size_t>(i)];
        }
        return best + 1;
    }
};

class Games : public ServerTest {
protected:
    Round round(const std::string& key) { return Round{client_.get(), key, "", 0, {}}; }
};

int code(const json& r) { return static_cast<int>(r.getNumber("code")); }

void expectStatusExtras(const json& data, double userId) {
    ASSERT_TRUE(data.getObject("today").has("score"));
    ASSERT_TRUE(data.getObject("today").has("rank"));
    EXPECT_GE(data.getObject("today").getNumber("rank"), 1);
    EXPECT_TRUE(data.getObject("today_top").has("user_id"));
    const json ranking = data.getArray("ranking");
    ASSERT_GE(ranking.length(), 1u);
    ASSERT_LE(ranking.length(), 3u);
    bool mine = false;
    for (std::size_t i = 0; i < ranking.length(); ++i) {
        const json row = ranking.value(i);
        ASSERT_EQ(row.length(), 7u);
        for (std::size_t k = 0; k < 7; ++k) EXPECT_EQ(row.value(k).type(), jsonType::_string);
        mine = mine || row.getString(0) == std::to_string(static_cast<long long>(userId));
    }
    EXPECT_TRUE(mine);
}

TEST_F(Games, WholeRoundToTheJackpot) {
    std::vector<int> ascending;
    for (int i = 0; i < 33; ++i) ascending.push_back(30 * i + 1);
    scriptNumbers(ascending);
    const std::string key = signUp("winner");
    const double me = userinfo(key).getNumber("id");
    Round r = round(key);
    const json first = r.start();
    EXPECT_FALSE(first.getObject("data").has("position"));
    json last;
    for (int placed = 1; placed <= 33; ++placed) {
        const int tile = r.chooseTile();
        ASSERT_GT(tile, 0) << "no legal slot for " << r.pending;
        last = r.place(tile);
        ASSERT_TRUE(last.has("data")) << last.stringify();
        const json data = last.getObject("data");
        EXPECT_EQ(data.has("freespeed"), placed == 9) << placed;
        if (placed < 33) {
            EXPECT_FALSE(data.has("status")) << placed;
        }
    }
    const json data = last.getObject("data");
    EXPECT_EQ(data.getString("status"), "W");
    EXPECT_EQ(data.getNumber("value"), 0);
    expectStatusExtras(data, me);
    // Full board, nobody ahead: the 33 zone gives the greater of 2,500 and first place plus one.
    EXPECT_EQ(data.getObject("today").getNumber("score"), 2500);
    EXPECT_EQ(data.getObject("today").getNumber("rank"), 1);
    EXPECT_EQ(data.getObject("today_top").getNumber("user_id"), me);

    // The round is over; the instant jackpot is recorded.
    EXPECT_EQ(code(r.spin()), 13);
    server_->tick();
    const json feed = client_->get("cron/payload.json").doc();
    EXPECT_EQ(feed.getObject("winners").getObject("super").getNumber("user_id"), me);
    EXPECT_EQ(feed.getObject("leaderboards").getArray("today").value(0).getNumber("score"), 2500);
    EXPECT_EQ(userinfo(key).getObject("stats").getObject("today").getNumber("score"), 2500);
}

TEST_F(Games, LossesUndosAndTheirCosts) {
    // 500 and 600 on slots 1 and 2 enclose 550; then 700/650, 800/750 and 900/850 the same way.
    scriptNumbers({500, 600, 550, 700, 650, 800, 750, 900, 850});
    const std::string key = signUp("undoer");
    const double me = userinfo(key).getNumber("id");
    Round r = round(key);
    r.start();
    EXPECT_FALSE(r.place(1).getObject("data").has("status"));
    json loss = r.place(2).getObject("data");
    EXPECT_EQ(loss.getNumber("value"), 550);
    EXPECT_EQ(loss.getString("status"), "L");
    EXPECT_EQ(loss.getNumber("undos"), 1);
    expectStatusExtras(loss, me);
    EXPECT_EQ(loss.getObject("today").getNumber("score"), 2);

    EXPECT_EQ(code(r.place(3)), 13);  // nothing more until the loss is undone
    const json undone = r.action("undo");
    EXPECT_EQ(undone.getObject("data").getNumber("undos"), 2);  // 3 - 1
    EXPECT_EQ(r.action("undo").stringify(), undone.stringify());  // sent again: answered again, not charged
    EXPECT_EQ(userinfo(key).getNumber("undo_buttons"), 2);
    EXPECT_EQ(r.spin().getObject("data").getNumber("value"), 700);  // the losing 550 is gone
    loss = r.place(3).getObject("data");
    EXPECT_EQ(loss.getNumber("undos"), 2);
    const auto reward = [&](const char* transaction) { return signedAdReward(static_cast<std::int64_t>(me), transaction); };
    EXPECT_EQ(r.action("free_undo", reward("ad-1")).getString("data"), "OK");  // +2
    EXPECT_EQ(code(r.action("free_undo", reward("ad-2"))), 19);                // once per loss
    EXPECT_EQ(r.action("undo").getObject("data").getNumber("undos"), 2);  // 4 - 2

    r.spin();
    loss = r.place(4).getObject("data");
    EXPECT_EQ(loss.getNumber("undos"), 3);
    EXPECT_EQ(code(r.action("undo")), 16);  // 2 undos cannot pay 3
    r.action("free_undo", reward("ad-3"));
    EXPECT_EQ(r.action("undo").getObject("data").getNumber("undos"), 2);

    r.spin();
    const json over = r.place(5).getObject("data");
    EXPECT_EQ(over.getString("status"), "L");
    EXPECT_FALSE(over.has("undos"));  // three undos used: the round is over
    EXPECT_EQ(code(r.action("undo")), 15);
    EXPECT_EQ(code(r.spin()), 13);
    // The game counts once, with its last score.
    EXPECT_EQ(over.getObject("today").getNumber("score"), 5);
    EXPECT_EQ(userinfo(key).getNumber("undo_buttons"), 2);
}

TEST_F(Games, ASpinSentAgainAfterALostAnswerGetsTheSameAnswer) {
    // 500 and 600 on slots 1 and 2 enclose 550 and 650; 700 fits after them.
    scriptNumbers({500, 600, 550, 700, 650});
    const std::string key = signUp("patient");
    Round r = round(key);
    r.start();
    r.place(1);
    ASSERT_EQ(r.place(2).getObject("data").getString("status"), "L");
    ASSERT_TRUE(r.action("undo").has("data"));
    // The spin after the undo deals 700; its answer is lost and the game spins again.
    const Reply dealt = r.send({{"action", "getnumber"}, {"user_key", key}, {"game_id", r.gameId}});
    ASSERT_EQ(dealt.doc().getObject("data").getNumber("value"), 700);
    EXPECT_EQ(r.send({{"action", "getnumber"}, {"user_key", key}, {"game_id", r.gameId}}).body, dealt.body);
    r.pending = 700;
    ASSERT_EQ(r.place(3).getObject("data").getString("status"), "L");  // 650 fits nowhere
    ASSERT_TRUE(r.action("undo").has("data"));
    // A spin whose answer is a loss, sent again: the same loss, not "the round is over".
    const Reply lost = r.send({{"action", "getnumber"}, {"user_key", key}, {"game_id", r.gameId}});
    ASSERT_EQ(lost.doc().getObject("data").getNumber("undos"), 3);
    EXPECT_EQ(r.send({{"action", "getnumber"}, {"user_key", key}, {"game_id", r.gameId}}).body, lost.body);
    // Only the first of each pair dealt a number.
    server_->storage().read([&](StoreTx& tx) {
        EXPECT_EQ(tx.scalar("SELECT draws FROM games WHERE id = ?", {std::stoll(r.gameId)}), 6);
    });
}

TEST_F(Games, ANewGameSentAgainByItsChainGetsTheSameGame) {
    scriptNumbers({500, 600, 700});
    const std::string key = signUp("retrying");
    Round r = round(key);
    const Fields ask{{"action", "newgame"}, {"user_key", key}, {"request_key", "c0ffee00c0ffee00c0ffee00c0ffee00"}};
    const Reply first = r.send(ask);
    const Reply again = r.send(ask);  // the first answer was lost on the way
    ASSERT_TRUE(first.doc().has("data")) << first.body;
    EXPECT_EQ(again.body, first.body);
    auto games = [&] {
        std::int64_t n = 0;
        server_->storage().read([&](StoreTx& tx) { n = tx.scalar("SELECT COUNT(*) FROM games", {}); });
        return n;
    };
    EXPECT_EQ(games(), 1);
    EXPECT_EQ(userinfo(key).getString("games_played"), "1");
    // Once the game is under way, the chain's name is spent: no second game and no restart.
    r.gameId = std::to_string(static_cast<long long>(first.doc().getObject("data").getNumber("gameId")));
    r.pending = 500;
    ASSERT_TRUE(r.place(1).has("data"));
    EXPECT_EQ(code(r.send(ask).doc()), 2);
    EXPECT_EQ(games(), 1);
    // Another chain, or a client that names none, gets a new game.
    EXPECT_NE(r.send({{"action", "newgame"}, {"user_key", key}, {"request_key", "other"}}).body, first.body);
    EXPECT_EQ(games(), 2);
}

TEST_F(Games, IllegalTilesAreRefusedWithoutChange) {
    scriptNumbers({500, 600, 700, 800});
    const std::string key = signUp("careful");
    Round r = round(key);
    r.start();
    r.place(17);
    ASSERT_EQ(r.pending, 600);
    struct Case {
        const char* tile;
        int code;
    } cases[] = {{"5", 10}, {"0", 10}, {"34", 10}, {"-1", 10}, {"x", 1}, {"2.5", 1}, {"", 1}};
    for (const auto& c : cases) {
        const json refused = r.send({{"action", "getnumber"}, {"user_key", key}, {"game_id", r.gameId}, {"tile", c.tile}}).doc();
        EXPECT_EQ(code(refused), c.code) << c.tile;
        EXPECT_FALSE(refused.has("data")) << c.tile;
    }
    EXPECT_EQ(code(r.spin()), 10);  // a number that fits must be placed
    // Nothing moved: the next legal placement deals the next number of the sequence.
    const json next = r.place(20);
    EXPECT_EQ(next.getObject("data").getNumber("value"), 700);
    // The same placement sent again (a lost answer) gets the same answer and deals nothing new.
    const Reply again = r.send({{"action", "getnumber"}, {"user_key", key}, {"game_id", r.gameId}, {"tile", "20"}});
    EXPECT_EQ(again.body, next.stringify());
    // A filled slot that is not the last placement, and a slot below the number's range.
    for (const char* tile : {"17", "18"}) {
        EXPECT_EQ(code(r.send({{"action", "getnumber"}, {"user_key", key}, {"game_id", r.gameId}, {"tile", tile}}).doc()), 10)
            << tile;
    }
    EXPECT_EQ(r.place(25).getObject("data").getNumber("value"), 800);
}

TEST_F(Games, SpeedPlayWindows) {
    scriptNumbers({500, 133, 100, 600, 700, 800});
    const std::string key = signUp("speedy");
    Round r = round(key);
    r.start();
    const std::int64_t t0 = clock_->nowMs();
    const json offer = r.place(17).getObject("data");
    EXPECT_EQ(offer.getNumber("value"), 133);
    EXPECT_EQ(offer.getString("speedplay"), isoUtc(t0 + 2 * 3600 * 1000));
    clock_->advance(5000);
    const json started = r.action("speedplay");
    EXPECT_EQ(started.getObject("data").getString("value"), isoUtc(t0 + 5000 + 33000));
    // Sent again (a lost answer): the same window, not a second one.
    EXPECT_EQ(r.action("speedplay").stringify(), started.stringify());

    // During the window a number that fits nowhere is answered without a status...
    json d = r.place(1).getObject("data");
    EXPECT_EQ(d.getNumber("value"), 100);
    EXPECT_FALSE(d.has("status"));
    EXPECT_EQ(d.getString("speedplay"), isoUtc(t0 + 38000));
    EXPECT_EQ(code(r.action("speedplay")), 17);  // the offer is used up
    // ...and the next spin discards it.
    d = r.spin().getObject("data");
    EXPECT_EQ(d.getNumber("value"), 600);
    EXPECT_EQ(d.getString("speedplay"), isoUtc(t0 + 38000));
    d = r.place(33).getObject("data");
    EXPECT_EQ(d.getNumber("value"), 700);
    EXPECT_FALSE(d.has("status"));
    // After the window the same situation loses.
    clock_->advance(34000);
    d = r.spin().getObject("data");
    EXPECT_EQ(d.getNumber("value"), 800);
    EXPECT_EQ(d.getString("status"), "L");
    EXPECT_FALSE(d.has("speedplay"));
}

TEST_F(Games, FreeSpeedPlayAtTheNinthTile) {
    std::vector<int> ascending;
    for (int i = 0; i < 12; ++i) ascending.push_back(40 * i + 2);
    scriptNumbers(ascending);
    const std::string key = signUp("freebie");
    Round r = round(key);
    r.start();
    EXPECT_EQ(code(r.action("speedplay")), 17);  // nothing earned yet
    for (int tile = 1; tile <= 9; ++tile) {
        const json d = r.place(tile).getObject("data");
        EXPECT_EQ(d.has("freespeed"), tile == 9) << tile;
    }
    const json started = r.action("speedplay");
    EXPECT_TRUE(started.has("data"));
    EXPECT_EQ(r.action("speedplay").stringify(), started.stringify());  // a repeat, answered again
    EXPECT_TRUE(r.place(10).getObject("data").has("speedplay"));  // every answer shows the running window
    EXPECT_EQ(code(r.action("speedplay")), 17);
}

TEST_F(Games, ASavedFreeSpeedPlayStartsRightAfterAnotherWindowEnds) {
    std::vector<int> numbers;
    for (int i = 0; i < 10; ++i) numbers.push_back(40 * i + 2);
    numbers.insert(numbers.end(), {533, 600, 700});
    scriptNumbers(numbers);
    const std::string key = signUp("saver");
    Round r = round(key);
    r.start();
    for (int tile = 1; tile <= 9; ++tile) r.place(tile);  // the free speed play, saved
    ASSERT_TRUE(r.place(10).getObject("data").has("speedplay"));  // 533: the offer
    const json offered = r.action("speedplay");
    ASSERT_TRUE(offered.has("data"));
    clock_->advance(34000);
    const json saved = r.action("speedplay");
    ASSERT_TRUE(saved.has("data")) << saved.stringify();
    EXPECT_EQ(saved.getObject("data").getString("value"), isoUtc(clock_->nowMs() + 33000)) << "a new window, not the old one";
    EXPECT_EQ(r.action("speedplay").stringify(), saved.stringify());  // its own repeat is answered again
    clock_->advance(34000);
    EXPECT_EQ(code(r.action("speedplay")), 17) << "both are used up";
}

TEST_F(Games, FreeSpeedPlayEarnedOnALosingPlacementComesAfterTheUndo) {
    // Tiles 100..900 on slots 1..9; the number dealt after the 9th (150) fits nowhere.
    std::vector<int> numbers;
    for (int i = 1; i <= 9; ++i) numbers.push_back(100 * i);
    numbers.insert(numbers.end(), {150, 950, 960, 970, 980});
    scriptNumbers(numbers);
    const std::string key = signUp("unlucky");
    Round r = round(key);
    r.start();
    json d;
    for (int tile = 1; tile <= 9; ++tile) d = r.place(tile).getObject("data");
    ASSERT_EQ(d.getString("status"), "L");
    EXPECT_FALSE(d.has("freespeed"));  // the board does not read it from a loss
    EXPECT_FALSE(r.action("speedplay").has("data"));
    ASSERT_TRUE(r.action("undo").has("data"));
    EXPECT_EQ(r.spin().getObject("data").getNumber("value"), 950);
    d = r.place(10).getObject("data");
    EXPECT_EQ(d.getNumber("freespeed"), 1);
    EXPECT_FALSE(r.place(11).getObject("data").has("freespeed"));  // once per round
    EXPECT_TRUE(r.action("speedplay").has("data"));
}

TEST_F(Games, PointsUseTheDaysZonesAndLeader) {
    // 16 tiles then a loss: the doubles zone makes 32 points.
    std::vector<int> numbers;
    for (int i = 0; i < 16; ++i) numbers.push_back(10 * i + 100);
    numbers.push_back(1);
    scriptNumbers(numbers);
    const std::string key = signUp("doubler");
    Round r = round(key);
    r.start();
    json d;
    for (int tile = 1; tile <= 16; ++tile) d = r.place(tile).getObject("data");
    EXPECT_EQ(d.getString("status"), "L");
    EXPECT_EQ(d.getObject("today").getNumber("score"), 32);
    // A second round adds to the day total: b = 32 before it.
    Round second = round(key);
    second.start();
    for (int tile = 1; tile <= 16; ++tile) d = second.place(tile).getObject("data");
    EXPECT_EQ(d.getObject("today").getNumber("score"), 64);
    const json scores = global({{"action", "todayscores"}, {"user_id", std::to_string(static_cast<long long>(userinfo(key).getNumber("id")))}}).doc();
    const json todays = scores.getObject("data").value(0);
    EXPECT_EQ(todays.length(), 2u);
    EXPECT_EQ(todays.value(0).value(2).number_value(), 32);
    // The points the game shows for the player are those of the best game, not a sum.
    const json rec = userinfo(key);
    EXPECT_EQ(rec.getString("player_high_score"), "32");
    EXPECT_EQ(rec.getObject("lifetime").getString("score"), "64");
}

TEST_F(Games, DayChangeNamesTheWinner) {
    scriptNumbers({500, 600, 550});  // every round: two tiles, then a loss
    const std::string alice = signUp("alice");
    const std::string bob = signUp("bob");
    const double bobId = userinfo(bob).getNumber("id");
    for (const std::string* key : {&alice, &bob, &bob}) {
        Round r = round(*key);
        r.start();
        r.place(1);
        r.place(2);
    }
    const std::string today = Calendar().dayOf(clock_->nowMs());
    // 23:59 in New York: still the same day.
    clock_->advance((8 * 60 + 59) * 60 * 1000);
    server_->tick();
    EXPECT_EQ(userinfo(bob).getString("win"), "");
    clock_->advance(2 * 60 * 1000);
    server_->tick();
    server_->tick();  // closing a day twice names one winner

    const json win = json::JSONParse(userinfo(bob).getString("win"));
    EXPECT_EQ(win.getString("amount"), "25.00");
    EXPECT_EQ(win.getString("win_date"), today);
    EXPECT_EQ(win.getString("claim_code").size(), 12u);
    EXPECT_EQ(userinfo(alice).getString("win"), "");

    const json winners = global({{"action", "winners"}, {"user_id", "0"}}).doc().getArray("data");
    ASSERT_EQ(winners.length(), 1u);
    EXPECT_EQ(winners.value(0).getString(1), "4");
    EXPECT_EQ(winners.value(0).getString(5), "bob");

    const json feed = client_->get("cron/payload.json").doc();
    EXPECT_EQ(feed.getObject("winners").getObject("daily").getNumber("user_id"), bobId);
    EXPECT_EQ(feed.getObject("winners").getObject("weekly").getNumber("user_id"), 0);
    EXPECT_EQ(feed.getObject("leaderboards").getArray("today").length(), 0u);
    const json yesterday = feed.getObject("leaderboards").getArray("yesterday");
    ASSERT_EQ(yesterday.length(), 2u);
    EXPECT_EQ(yesterday.value(0).getObject("user").getString("username"), "bob");
    EXPECT_EQ(client_->get("cron/weekly.json").doc().length(), 2u);
    EXPECT_EQ(feed.getObject("config").getArray("zones").length(), 8u);
    // The published file is the same document.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(server_->config().dataDir) / "cron" / "payload.json"));
}

}  // namespace
}  // namespace zorvex::server::testing

namespace zorvex::server::testing {
namespace {

TEST_F(Games, AnUnfinishedRoundCountsWhenTheNextStarts) {
    scriptNumbers({100, 200, 300, 400});
    const std::string key = signUp("quitter");
    Round r = round(key);
    r.start();
    r.place(1);
    r.place(2);
    r.place(3);
    EXPECT_EQ(userinfo(key).getNumber("todayScore"), 0);
    Round next = round(key);
    next.start();
    EXPECT_EQ(userinfo(key).getNumber("todayScore"), 3);
    EXPECT_EQ(code(r.place(4)), 13);  // the old round is over
}

// "newgame" says what today's total is once the rounds left open are closed: where the board
// starts the new round's day total. A round closes on the day it was played.
TEST_F(Games, ANewGameTellsTodaysTotalAfterClosingTheRoundsLeftOpen) {
    scriptNumbers({100, 200, 300, 400});
    const std::string key = signUp("returner");
    const auto id = static_cast<std::int64_t>(userinfo(key).getNumber("id"));
    auto today = [](const json& answer) { return answer.getObject("data").getObject("today"); };
    Round first = round(key);
    const json fresh = today(first.start());
    EXPECT_EQ(fresh.getNumber("score"), 0) << "nothing played yet";
    EXPECT_EQ(fresh.getNumber("rank"), 0) << "not on today's board yet";
    first.place(1);
    first.place(2);
    first.place(3);  // left open with three tiles (the app was closed)

    const Fields chain{{"action", "newgame"}, {"user_key", key}, {"request_key", "after-restart"}};
    const json opened = game(chain).doc();
    EXPECT_EQ(today(opened).getNumber("score"), 3) << opened.stringify();
    EXPECT_EQ(today(opened).getNumber("rank"), 1);
    EXPECT_EQ(userinfo(key).getNumber("todayScore"), 3) << "the figure the user record gives";
    const json again = game(chain).doc();
    EXPECT_EQ(again.getObject("data").getNumber("gameId"), opened.getObject("data").getNumber("gameId"));
    EXPECT_EQ(today(again).getNumber("score"), 3) << "the chain's repeated request: the same figure";

    // Two tiles placed, then left open past midnight: they count on yesterday's board.
    Round second{client_.get(), key, std::to_string(static_cast<long long>(opened.getObject("data").getNumber("gameId"))),
                 100, {}};
    second.place(1);
    second.place(2);
    const std::string yesterday = Calendar().dayOf(clock_->nowMs());
    clock_->advance(10LL * 3600 * 1000);  // 01:00 in New York, the next day
    server_->tick();
    Round third = round(key);
    EXPECT_EQ(today(third.start()).getNumber("score"), 0) << "yesterday's round adds nothing to today";
    std::int64_t yesterdayTotal = -1;
    server_->storage().read([&](StoreTx& tx) {
        yesterdayTotal = tx.scalar("SELECT total FROM day_scores WHERE user_id = ? AND day = ?", {id, yesterday}, -1);
    });
    EXPECT_EQ(yesterdayTotal, 5);
}

// A challenge round's "newgame" closes the plain round left open too, and says the same day total;
// so does the later player's round, whose own points never reach the day's board.
TEST_F(Games, AChallengeRoundsNewGameTellsTheDayTotalToo) {
    scriptNumbers({100, 200, 300, 400});
    const std::string a = signUp("challenger");
    const std::string b = signUp("opponent");
    const auto aId = static_cast<std::int64_t>(userinfo(a).getNumber("id"));
    const auto bId = static_cast<std::int64_t>(userinfo(b).getNumber("id"));
    server_->storage().write([&](StoreTx& tx) { tx.exec("UPDATE users SET undos = 10 WHERE id IN (?, ?)", {aId, bId}); });
    const std::string challenge = user({{"action", "challenge_request"}, {"userkey", a}, {"opponent_id", std::to_string(bId)},
                                        {"undo_wager", "2"}})
                                      .body;
    ASSERT_TRUE(user({{"action", "challenge_accept"}, {"userkey", b}, {"challenge_id", challenge}}).doc().has("id"))
        << challenge;
    for (const std::string* key : {&a, &b}) {
        Round open = round(*key);
        open.start();
        open.place(1);
        open.place(2);  // a plain round left open with two tiles
        const json started = game({{"action", "newgame"}, {"user_key", *key}, {"challenge_id", challenge}}).doc();
        ASSERT_TRUE(started.has("data")) << started.stringify();
        EXPECT_EQ(started.getObject("data").getObject("today").getNumber("score"), 2) << *key;
        EXPECT_EQ(userinfo(*key).getNumber("todayScore"), 2) << *key;
    }
}

TEST_F(Games, AReopenedRoundEndingUnchangedKeepsItsPlaceInATie) {
    scriptNumbers({500, 600, 550});  // every round: two tiles, then a loss
    const std::string first = signUp("first");
    const std::string second = signUp("second");
    Round early = round(first);
    early.start();
    early.place(1);
    ASSERT_EQ(early.place(2).getObject("data").getString("status"), "L");
    clock_->advance(60 * 1000);
    Round late = round(second);
    late.start();
    late.place(1);
    late.place(2);  // the same 2 points, a minute later
    clock_->advance(60 * 1000);
    // The first player undoes the loss, then leaves the round without a new tile: still 2 points,
    // reached first.
    ASSERT_TRUE(early.action("undo").has("data"));
    round(first).start();
    EXPECT_EQ(userinfo(first).getObject("stats").getObject("today").getNumber("rank"), 1);
    EXPECT_EQ(userinfo(second).getObject("stats").getObject("today").getNumber("rank"), 2);
}

TEST_F(Games, SundayClosesTheWeek) {
    // Sunday 2026-12-27, 15:00 in New York.
    clock_->set(kStartMs + 5 * 24 * 3600 * 1000LL);
    scriptNumbers({500, 600, 550});
    const std::string key = signUp("weekender");
    Round r = round(key);
    r.start();
    r.place(1);
    r.place(2);
    clock_->advance(10 * 3600 * 1000);  // Monday 01:00
    server_->tick();
    const json weekly = client_->get("cron/payload.json").doc().getObject("winners").getObject("weekly");
    EXPECT_EQ(weekly.getNumber("user_id"), userinfo(key).getNumber("id"));
    EXPECT_EQ(weekly.getString("amount"), "100.00");
    EXPECT_EQ(client_->get("cron/weekly.json").doc().length(), 0u);  // a new week has begun
}

TEST(LocalServer, StartsOnAFreePortAndShowsCodes) {
    TempDir dir;
    auto server = startLocalServer((dir.path() / "local").string());
    ASSERT_GT(server->port(), 0);
    std::vector<std::string> shown;
    std::mutex m;
    server->outbox()->setListener([&](const DevOutbox::Message& msg) {
        std::lock_guard lock(m);
        shown.push_back(msg.code);
    });
    HttpClient http(server->baseUrl());
    const json signup = http.post("actions/user.php", {{"action", "signup"}, {"phone_number", "5551112222"}, {"version", "1"}}).doc();
    const std::string key = signup.getString("user_key");
    EXPECT_EQ(http.post("actions/user.php", {{"action", "confirm_phone"}, {"phone_number", "5551112222"}, {"userkey", key}})
                  .doc()
                  .getString("status"),
              "success");
    {
        std::lock_guard lock(m);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0], server->outbox()->latestFor("5551112222").value_or(""));
    }
    server->stop();
    server->stop();
    EXPECT_NE(http.get("cron/payload.json").status, 200);  // nothing listens any more
}

}  // namespace
}  // namespace zorvex::server::testing

namespace zorvex::server::testing {
namespace {

class Feeds : public ServerTest {
protected:
    void configure(ServerConfig& c) override { c.feedIntervalSeconds = 1; }
};

TEST_F(Feeds, RegeneratedOnTheirInterval) {
    scriptNumbers({500, 600, 550});
    const std::string key = signUp("fresh");
    Round r{client_.get(), key, "", 0, {}};
    r.start();
    r.place(1);
    r.place(2);  // a loss: 2 points today
    EXPECT_EQ(client_->get("cron/payload.json").doc().getObject("leaderboards").getArray("today").length(), 0u);
    clock_->advance(1500);
    // The server's own ticker picks the change up; wait for it (bounded).
    bool seen = false;
    for (int i = 0; i < 200 && !seen; ++i) {
        seen = client_->get("cron/payload.json").doc().getObject("leaderboards").getArray("today").length() == 1;
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace zorvex::server::testing
