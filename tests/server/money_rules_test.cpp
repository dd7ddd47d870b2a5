// The rules no client may talk its way around, each tried the way a cheating player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "net/records/sandbox_receipt.h"
#include "server/core/calendar.h"
#include "server/core/services.h"
#include "tests/server/server_fixture.h"
#include "tests/server/social_server.h"

namespace zorvex::server {
namespace {

constexpr std::int64_t kDayMs = 24LL * 3600 * 1000;

int code(const json& r) { return static_cast<int>(r.getNumber("code")); }

class MoneyRules : public SocialServerTest {
protected:
    Reply game(const Fields& f) { return http_->post("actions/game.php", f); }

    // A phone account whose number is confirmed with its code, as the phone sign-in does.
    std::string verifiedPhone(const std::string& phone) {
        const std::string key = signup(phone);
        EXPECT_EQ(user({{"action", "confirm_phone"}, {"phone_number", phone}, {"userkey", key}}).doc().getString("status"),
                  "success");
        const std::string codeSent = server_->outbox()->latestFor(phone).value_or("");
        const json confirmed =
            user({{"action", "confirm_phone"}, {"phone_number", phone}, {"confirmation_code", codeSent}, {"user_key", key}})
                .doc();
        EXPECT_EQ(confirmed.getString("status"), "success") << confirmed.stringify();
        return key;
    }
    std::string nameAccount(const std::string& name) {
        const std::string key = user({{"action", "signup"}, {"username", name}, {"email_address", ""}, {"password", "pw123456"},
                                      {"password_confirm", "pw123456"}, {"version", "1.0"}})
                                    .body;
        EXPECT_EQ(key.size(), 32u) << key;
        return key;
    }
    void merge(const std::string& from, const std::string& into) {
        const json merged = user({{"action", "merge_accounts"}, {"old_userkey", from}, {"new_userkey", into}}).doc();
        ASSERT_EQ(merged.getString("status"), "success") << merged.stringify();
    }
};

// ---- a challenge round dealt after the opponent's -----------------------------------------

// A plays a challenge against B, a second account of A's own. Every round deals both the same
// numbers; B goes first and takes the free speed play to see them all, so A knows the rank of
// each of the first 33 and fills the board without an undo or a speed play.
class ForeseenRounds : public MoneyRules, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        MoneyRules::SetUp();
        // Distinct numbers in a shuffled order (each round, each player): 30k + 1 for k = 0..32.
        for (int i = 0; i < 33; ++i) numbers_.push_back(30 * ((i * 7) % 33) + 1);
        server_->services().drawNumber = [n = numbers_](const std::string&, std::int64_t index) {
            return n[static_cast<std::size_t>(index) % n.size()];
        };
    }
    // The slot (1..33) of a number among the 33: its rank.
    static int rankOf(int value) { return (value - 1) / 30 + 1; }

    // A challenges B for one undo and B accepts: `challenge` is its id.
    void startChallenge(const std::string& aKey, const std::string& bKey, std::int64_t bId, std::string& challenge) {
        challenge = user({{"action", "challenge_request"}, {"userkey", aKey}, {"opponent_id", std::to_string(bId)},
                          {"undo_wager", "1"}})
                        .body;
        ASSERT_NE(challenge, "0");
        ASSERT_TRUE(json::JSONParse(user({{"action", "challenge_accept"}, {"userkey", bKey}, {"challenge_id", challenge}}).body)
                        .has("id"));
    }
    std::string newRound(const std::string& key, const std::string& challenge, int* first) {
        const json d = game({{"action", "newgame"}, {"user_key", key}, {"challenge_id", challenge}}).doc().getObject("data");
        *first = static_cast<int>(d.getNumber("value"));
        return std::to_string(static_cast<std::int64_t>(d.getNumber("gameId")));
    }
    // Places every number at its rank until the board is full; returns the last answer. With
    // `takeFreeSpeed` the free speed play is started as soon as it is earned.
    json fill(const std::string& key, const std::string& gameId, int value, bool takeFreeSpeed) {
        json last;
        for (int placed = 0; placed < 33; ++placed) {
            last = game({{"action", "getnumber"}, {"user_key", key}, {"game_id", gameId}, {"tile", std::to_string(rankOf(value))}})
                       .doc();
            if (!last.has("data")) return last;
            const json d = last.getObject("data");
            if (takeFreeSpeed && d.has("freespeed")) {
                EXPECT_TRUE(game({{"action", "speedplay"}, {"user_key", key}, {"game_id", gameId}}).doc().has("data"));
            }
            value = static_cast<int>(d.getNumber("value"));
        }
        return last;
    }
    // "counted" of the day's standing in an answer that ends a round; none when absent or not a boolean.
    static std::optional<bool> countedOn(const json& data) {
        const json today = data.getObject("today");
        if (!today.has("counted") || today.getType("counted", jsonType::_boolean).type() != jsonType::_boolean) return std::nullopt;
        return today.getBoolean("counted");
    }
    bool jackpotRecorded(const std::string& gameId) {
        bool found = false;
        server_->storage().read([&](StoreTx& tx) {
            found = tx.one("SELECT 1 FROM winners WHERE type = 'super' AND game_id = ?", {std::stoll(gameId)}).has_value();
        });
        return found;
    }

    std::vector<int> numbers_;
};

TEST_P(ForeseenRounds, WinNoJackpotAndNoDayPointsButStillPlayTheChallenge) {
    const bool aStartsFirst = GetParam();  // A is dealt its first number, then waits for B to play through
    const std::string aKey = nameAccount("cheater"), bKey = verifiedPhone("2125550199");
    const std::int64_t aId = idOf(aKey), bId = idOf(bKey);
    std::string challenge;
    ASSERT_NO_FATAL_FAILURE(startChallenge(aKey, bKey, bId, challenge));

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        int aFirst = 0, bFirst = 0;
        std::string aGame;
        if (aStartsFirst) aGame = newRound(aKey, challenge, &aFirst);
        const std::string bGame = newRound(bKey, challenge, &bFirst);
        const json bLast = fill(bKey, bGame, bFirst, true);
        ASSERT_EQ(bLast.getObject("data").getString("status"), "W") << bLast.stringify();
        if (!aStartsFirst) aGame = newRound(aKey, challenge, &aFirst);
        const json aLast = fill(aKey, aGame, aFirst, false);
        ASSERT_EQ(aLast.getObject("data").getString("status"), "W") << aLast.stringify();

        // No jackpot for A's round, on the claim page either; and nothing on A's day.
        EXPECT_FALSE(jackpotRecorded(aGame));
        const Reply claim = http_->get("user/?key=" + aKey + "&action=payment_update&type=win&game_id=" + aGame);
        EXPECT_EQ(claim.status, 200);
        EXPECT_NE(claim.body.find("did not win the instant jackpot"), std::string::npos) << claim.body;
        EXPECT_EQ(aLast.getObject("data").getObject("today").getNumber("score"), 0);
        // The answer that ends each round says whether its points are on the day's board.
        EXPECT_EQ(countedOn(aLast.getObject("data")), std::optional<bool>(false));
        EXPECT_EQ(countedOn(bLast.getObject("data")), std::optional<bool>(!aStartsFirst));
        EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", aKey}}).doc().getObject("stats").getObject("today").getNumber("score"),
                  0);
    }
    // Played first, B's rounds count (a speed play: no jackpot); when A was dealt the first
    // number before B, B's rounds were dealt a number A had seen and do not count either.
    server_->tick();
    const json today = http_->get("cron/payload.json").doc().getObject("leaderboards").getArray("today");
    if (aStartsFirst) {
        EXPECT_EQ(today.length(), 0u) << today.stringify();
    } else {
        ASSERT_EQ(today.length(), 1u) << today.stringify();
        EXPECT_EQ(today.value(0).getObject("user").getNumber("id"), static_cast<double>(bId));
    }

    // The challenge compared the two: every round counted there, and it is settled.
    std::int64_t aRounds = 0, aTotal = 0;
    server_->storage().read([&](StoreTx& tx) {
        aRounds = tx.scalar("SELECT COUNT(*) FROM challenge_rounds WHERE challenge_id = ? AND user_id = ?",
                            {std::stoll(challenge), aId});
        aTotal = tx.scalar("SELECT SUM(score) FROM challenge_rounds WHERE challenge_id = ? AND user_id = ?",
                           {std::stoll(challenge), aId}, 0);
        EXPECT_EQ(tx.scalar("SELECT COUNT(*) FROM challenges WHERE id = ? AND status = 'FINISHED'", {std::stoll(challenge)}), 1);
    });
    EXPECT_EQ(aRounds, 3);
    EXPECT_GE(aTotal, 3 * 33);

    // The day's prize never goes to A.
    clock_->advance(kDayMs);
    server_->tick();
    server_->storage().read([&](StoreTx& tx) {
        const auto winner = tx.one("SELECT user_id FROM winners WHERE type = 'daily'");
        EXPECT_EQ(winner.has_value(), !aStartsFirst);
        if (winner) {
            EXPECT_EQ(winner->i64(0), bId);
        }
    });
}

// A round lost after the opponent's: the loss says its points are not on the day's board, also
// once the undos are spent; the opponent's loss, dealt first, says it counted.
TEST_P(ForeseenRounds, ALossSaysWhetherTheRoundCountedOnTheDay) {
    const bool aStartsFirst = GetParam();
    const std::string aKey = nameAccount("later"), bKey = verifiedPhone("2125550198");
    const std::int64_t bId = idOf(bKey);
    setUndos(idOf(aKey), 10);
    std::string challenge;
    ASSERT_NO_FATAL_FAILURE(startChallenge(aKey, bKey, bId, challenge));
    // The first number (the smallest) in the last slot: no later number fits, the next spin loses.
    auto lose = [&](const std::string& key, const std::string& gameId) {
        return game({{"action", "getnumber"}, {"user_key", key}, {"game_id", gameId}, {"tile", "33"}}).doc().getObject("data");
    };
    int aFirst = 0, bFirst = 0;
    std::string aGame;
    if (aStartsFirst) aGame = newRound(aKey, challenge, &aFirst);
    const std::string bGame = newRound(bKey, challenge, &bFirst);
    ASSERT_EQ(bFirst, 1);
    const json bLoss = lose(bKey, bGame);
    ASSERT_EQ(bLoss.getString("status"), "L") << bLoss.stringify();
    EXPECT_EQ(countedOn(bLoss), std::optional<bool>(!aStartsFirst)) << bLoss.stringify();
    const json bToday = user({{"action", "userinfo"}, {"user_key", bKey}}).doc().getObject("stats").getObject("today");
    EXPECT_EQ(bLoss.getObject("today").getNumber("score"), bToday.getNumber("score"));
    EXPECT_EQ(bToday.getNumber("score") > 0, !aStartsFirst);

    if (!aStartsFirst) aGame = newRound(aKey, challenge, &aFirst);
    json aLoss = lose(aKey, aGame);
    for (int undo = 0; undo < 3 && aLoss.has("undos"); ++undo) {
        SCOPED_TRACE(undo);
        ASSERT_EQ(aLoss.getString("status"), "L") << aLoss.stringify();
        EXPECT_EQ(countedOn(aLoss), std::optional<bool>(false)) << aLoss.stringify();
        EXPECT_EQ(aLoss.getObject("today").getNumber("score"), 0);
        ASSERT_TRUE(game({{"action", "undo"}, {"user_key", aKey}, {"game_id", aGame}}).doc().has("data"));
        aLoss = game({{"action", "getnumber"}, {"user_key", aKey}, {"game_id", aGame}}).doc().getObject("data");
    }
    // The last loss, with no undo left, ends the round for good and says the same.
    ASSERT_EQ(aLoss.getString("status"), "L") << aLoss.stringify();
    EXPECT_FALSE(aLoss.has("undos")) << aLoss.stringify();
    EXPECT_EQ(countedOn(aLoss), std::optional<bool>(false)) << aLoss.stringify();
    EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", aKey}}).doc().getObject("stats").getObject("today").getNumber("score"), 0);
}

INSTANTIATE_TEST_SUITE_P(AfterOrBehindTheOpponent, ForeseenRounds, ::testing::Bool());

// ---- starting undos and merges ------------------------------------------------------------

TEST_F(MoneyRules, SigningUpAndMergingPhonesGainsNoUndos) {
    const std::string mainKey = nameAccount("keeper");
    const std::int64_t mainId = idOf(mainKey);
    ASSERT_EQ(undos(mainId), 3);
    std::vector<std::string> phones;
    for (int i = 0; i < 5; ++i) {
        phones.push_back("21255501" + std::to_string(10 + i));
        const std::string key = verifiedPhone(phones.back());
        EXPECT_EQ(undos(idOf(key)), 3) << "a phone number's first confirmation gives the starting undos";
        merge(key, mainKey);
        EXPECT_EQ(undos(mainId), 3) << "merge " << i + 1;
    }
    // Unconfirmed numbers give nothing, and a merged number is free again (the main account kept
    // only the first) but gives no second gift.
    EXPECT_EQ(undos(idOf(signup("2125550120"))), 0);
    const std::string again = verifiedPhone(phones[1]);
    EXPECT_EQ(undos(idOf(again)), 0);

    // The starting undos wagered in a challenge stay behind too, whoever hands the wager back.
    const std::string thirdKey = signup("2125550130");
    const std::string wagering = verifiedPhone("2125550131");
    const std::string challenge = user({{"action", "challenge_request"}, {"userkey", wagering},
                                        {"opponent_id", std::to_string(idOf(thirdKey))}, {"undo_wager", "3"}})
                                      .body;
    ASSERT_NE(challenge, "0");
    merge(wagering, mainKey);
    ASSERT_TRUE(json::JSONParse(user({{"action", "challenge_decline"}, {"userkey", thirdKey}, {"challenge_id", challenge}}).body)
                    .has("id"));
    EXPECT_EQ(undos(mainId), 3);

    // What an account bought moves with it.
    const std::string buyer = verifiedPhone("2125550140");
    const std::string receipt =
        store::signSandboxReceipt({"zorvex.undos.5", "GPA.7001", "com.zorvex.game", kStartMs}, kTestStoreKey);
    ASSERT_EQ(http_->post("actions/iap.php", {{"action", "validate"}, {"user_key", buyer}, {"product_id", "zorvex.undos.5"},
                                               {"transaction_id", "GPA.7001"}, {"receipt", receipt},
                                               {"signature", "com.zorvex.game"}, {"store", "Google"}})
                  .body,
              R"({"valid":true})");
    merge(buyer, mainKey);
    EXPECT_EQ(undos(mainId), 8);
}

TEST_F(MoneyRules, UndosArePaidFromTheStartingGiftFirst) {
    // A player who spent the starting undos and then bought more keeps all that was bought.
    const std::string mainKey = nameAccount("spender");
    const std::string phoneKey = verifiedPhone("2125550150");
    const std::int64_t phoneId = idOf(phoneKey);
    server_->services().drawNumber = [](const std::string&, std::int64_t index) {
        static const int seq[] = {500, 600, 550};  // 550 fits nowhere between 500 and 600
        return seq[std::min<std::int64_t>(index, 2)];
    };
    const json start = game({{"action", "newgame"}, {"user_key", phoneKey}}).doc().getObject("data");
    const std::string id = std::to_string(static_cast<std::int64_t>(start.getNumber("gameId")));
    game({{"action", "getnumber"}, {"user_key", phoneKey}, {"game_id", id}, {"tile", "1"}});
    ASSERT_EQ(game({{"action", "getnumber"}, {"user_key", phoneKey}, {"game_id", id}, {"tile", "2"}})
                  .doc()
                  .getObject("data")
                  .getString("status"),
              "L");
    ASSERT_TRUE(game({{"action", "undo"}, {"user_key", phoneKey}, {"game_id", id}}).doc().has("data"));
    server_->storage().write([&](StoreTx& tx) { tx.exec("UPDATE users SET undos = undos + 5 WHERE id = ?", {phoneId}); });
    merge(phoneKey, mainKey);
    EXPECT_EQ(undos(idOf(mainKey)), 3 + 5) << "2 of the gift stay behind, the 5 bought move";
}

}  // namespace

// ---- spins, lost rounds and repeats, on a server whose clock the test moves -----------------

namespace testing {
namespace {

class SpinRules : public ServerTest {
protected:
    void configure(ServerConfig& c) override { c.minSpinIntervalMs = 500; }

    json send(const std::string& key, const std::string& gameId, const char* action, const std::string& tile = "") {
        Fields f = {{"action", action}, {"user_key", key}, {"game_id", gameId}};
        if (!tile.empty()) f.emplace_back("tile", tile);
        return game(f).doc();
    }
    std::string start(const std::string& key) {
        const json d = game({{"action", "newgame"}, {"user_key", key}}).doc().getObject("data");
        return std::to_string(static_cast<std::int64_t>(d.getNumber("gameId")));
    }
    std::int64_t draws(const std::string& gameId) {
        std::int64_t n = -1;
        server_->storage().read([&](StoreTx& tx) { n = tx.scalar("SELECT draws FROM games WHERE id = ?", {std::stoll(gameId)}); });
        return n;
    }
};

TEST_F(SpinRules, ASpinFasterThanAClientCanIsRefusedAndDealsNothing) {
    scriptNumbers({100, 200, 300, 400});
    const std::string key = signUp("scripter");
    const std::string id = start(key);
    // Straight after the first number: too soon, nothing placed or dealt.
    clock_->advance(499);
    EXPECT_EQ(code(send(key, id, "getnumber", "1")), 23);
    EXPECT_EQ(draws(id), 1);
    clock_->advance(1);
    const json placed = send(key, id, "getnumber", "1");
    ASSERT_EQ(placed.getObject("data").getNumber("value"), 200) << placed.stringify();
    // A lost answer sent again at once is answered again: it deals nothing, so it is no spin.
    EXPECT_EQ(send(key, id, "getnumber", "1").stringify(), placed.stringify());
    clock_->advance(100);
    EXPECT_EQ(code(send(key, id, "getnumber", "2")), 23);
    clock_->advance(400);
    EXPECT_EQ(send(key, id, "getnumber", "2").getObject("data").getNumber("value"), 300);
    EXPECT_EQ(draws(id), 3);
}

TEST_F(SpinRules, ALostRoundClosesAtTheEndOfItsDay) {
    scriptNumbers({500, 600, 550});
    const std::string key = signUp("lateundo");
    const std::string id = start(key);
    clock_->advance(1000);
    send(key, id, "getnumber", "1");
    clock_->advance(1000);
    const json loss = send(key, id, "getnumber", "2").getObject("data");
    ASSERT_EQ(loss.getString("status"), "L");
    ASSERT_EQ(loss.getNumber("undos"), 1);
    const std::string lostDay = Calendar().dayOf(clock_->nowMs());
    // 15:00 in New York: nine hours later it is the next game day.
    clock_->advance(9 * 3600 * 1000);
    const struct {
        const char* action;
        int code;
    } refused[] = {{"undo", 15}, {"free_undo", 19}, {"getnumber", 13}};
    for (const auto& r : refused) EXPECT_EQ(code(send(key, id, r.action)), r.code) << r.action;
    server_->tick();  // the day close writes it so
    for (const auto& r : refused) EXPECT_EQ(code(send(key, id, r.action)), r.code) << r.action;
    EXPECT_EQ(userinfo(key).getNumber("undo_buttons"), 3);
    server_->storage().read([&](StoreTx& tx) {
        EXPECT_EQ(tx.one("SELECT state FROM games WHERE id = ?", {std::stoll(id)})->text(0), "O");
        EXPECT_EQ(tx.scalar("SELECT total FROM day_scores WHERE day = ?", {lostDay}), 2) << "its points stay on its day";
    });
}

}  // namespace
}  // namespace testing
}  // namespace zorvex::server
