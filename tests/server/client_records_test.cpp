// The server's answers read by the client's own records and mapper: what the game will see.
#include <gtest/gtest.h>

#include "net/records/full_user_payload.h"
#include "net/records/game_payload.h"
#include "net/records/leaderboard.h"
#include "net/records/player_list.h"
#include "tests/server/server_fixture.h"

namespace zorvex::server::testing {
namespace {

class ClientRecords : public ServerTest {};

// One story in a fixed order: both rounds are lost first, the records of the running day are read
// next, and then the clock moves on so that the same rounds are read again as yesterday's. The
// expectations after the clock change rest on the scores made before it.
TEST_F(ClientRecords, AnswersMapOntoTheClientsRecords) {
    // A new game deals 500, and each placement deals the next number: 500 goes to tile 1, 600 to
    // tile 2, 700 to tile 3. The 650 dealt last belongs between tiles 2 and 3, which are
    // neighbours, so the round is lost with a score of 3.
    scriptNumbers({500, 600, 700, 650});
    const std::string alice = signUp("alice");
    const std::string bob = signUp("bob");
    json lastStatus;
    // Alice has to finish first, because both score 3 and the order of play settles the tie. Each
    // move overwrites lastStatus, which leaves Bob's final answer in it.
    for (const auto* key : {&alice, &bob}) {
        const json g = game({{"action", "newgame"}, {"user_key", *key}}).doc();
        // The id comes as a JSON number but goes back as a form field. Without the cast to an
        // integer, std::to_string would turn 7 into "7.000000".
        const std::string id = std::to_string(static_cast<long long>(g.getObject("data").getNumber("gameId")));
        for (const char* tile : {"1", "2", "3"}) {
            lastStatus = game({{"action", "getnumber"}, {"user_key", *key}, {"game_id", id}, {"tile", tile}}).doc();
        }
    }
    // Bob's loss: the ranking rows as the board reads them.
    json wrapped = json::_object();
    // The ranking is a bare array, while the record maps an object with its rows under "data".
    wrapped._set("data", lastStatus.getObject("data").getArray("ranking"));
    const auto list = JsonMapper::fromText<PlayerListObject>(wrapped.stringify());
    ASSERT_EQ(list.Data.size(), 2u);
    const RankingData first = PlayerListObject::ConvertToRanking(list.Data[0]);
    EXPECT_EQ(first.rank, 1);
    EXPECT_EQ(first.score, 3);
    EXPECT_EQ(first.username.value_or(""), "alice");  // equal totals: the earlier one leads
    EXPECT_GT(first.date.time_since_epoch().count(), 0);
    EXPECT_EQ(PlayerListObject::ConvertToRanking(list.Data[1]).username.value_or(""), "bob");

    const auto record = JsonMapper::fromText<FullUserPayload>(user({{"action", "userinfo"}, {"user_key", bob}}).body);
    EXPECT_GT(record.id, 0);
    EXPECT_EQ(record.username, "bob");
    EXPECT_EQ(record.undo_buttons, 3);
    ASSERT_TRUE(record.stats && record.stats->today);
    EXPECT_EQ(record.stats->today->score, 3);
    EXPECT_EQ(record.stats->today->rank, 2);

    clock_->advance(10 * 3600 * 1000);  // past midnight in New York
    server_->tick();
    const auto feed = JsonMapper::fromText<GamePayload>(client_->get("cron/payload.json").body);
    ASSERT_TRUE(feed.config && feed.leaderboards && feed.winners && feed.isOnline);
    EXPECT_EQ(feed.config->zones.size(), 8u);
    EXPECT_EQ(feed.config->zones[2].multiplier, 3);
    EXPECT_FLOAT_EQ(feed.config->zones[4].value, 0.25f);
    ASSERT_TRUE(feed.config->products);
    ASSERT_NE(feed.config->products->productFor("15"), nullptr);
    EXPECT_EQ(*feed.config->products->productFor("15"), "zorvex.undos.15");
    ASSERT_TRUE(feed.config->prizes);
    EXPECT_EQ(feed.leaderboards->yesterday.size(), 2u);
    EXPECT_EQ(feed.leaderboards->yesterday[0].user->username, "alice");
    EXPECT_TRUE(feed.leaderboards->today.empty());
    ASSERT_TRUE(feed.winners->daily);
    EXPECT_EQ(feed.winners->daily->username, "alice");
    EXPECT_EQ(feed.winners->daily->score.value_or(0), 3);
    ASSERT_TRUE(feed.winners->super);
    // With no winner the super entry is still present, so code that reads it has to ask
    // hasWinner() and not just test the pointer.
    EXPECT_FALSE(feed.winners->super->hasWinner());
    EXPECT_FALSE(feed.winners->super->score.has_value());
    EXPECT_EQ(feed.isOnline->title, "Session Invalid");

    // Asked with Bob's id, so the row names Alice as the winner but carries Bob's own score beside
    // hers.
    const json winners = global({{"action", "winners"}, {"user_id", std::to_string(record.id)}}).doc();
    json rows = json::_object();
    rows._set("data", winners.getArray("data"));
    const auto table = JsonMapper::fromText<PlayerListObject>(rows.stringify());
    ASSERT_EQ(table.Data.size(), 1u);
    const WinnerData w = PlayerListObject::ConvertToWinner(table.Data[0]);
    EXPECT_GT(w.date.time_since_epoch().count(), 0);
    EXPECT_EQ(w.score, 3);
    EXPECT_FLOAT_EQ(w.amount, 25.0f);
    EXPECT_EQ(w.yourScore, 3);  // bob's own total that day
    EXPECT_EQ(w.username.value_or(""), "alice");

    const json scores = global({{"action", "todayscores"}, {"user_id", std::to_string(record.id)}}).doc();
    json d = json::_object();
    d._set("data", scores.getObject("data"));
    const auto rounds = JsonMapper::fromText<DailyRounds>(d.stringify());
    EXPECT_EQ(rounds.data.size(), 1u);  // today's (new) day, with no round yet
}

}  // namespace
}  // namespace zorvex::server::testing
