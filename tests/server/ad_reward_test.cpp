// Ad rewards are credited only on the sandbox ad network's signed callback: once per
// transaction, within the day's rewarded undos; forged, replayed and over-cap rewards are
// refused with their own code and credit nothing.
#include <gtest/gtest.h>

#include "net/records/ad_reward.h"
#include "net/records/error_codes.h"
#include "server/storage/storage.h"
#include "tests/server/server_fixture.h"

namespace zorvex::server::testing {
namespace {

using namespace protocol;

// Each test plays one signed-up player and presents ad rewards through two requests: free_undo,
// tied to a lost round, and rewarded_ad_complete, which needs no round. Balances are read straight
// from storage, so a refusal is checked by what was stored and not just by the reply.
class AdRewards : public ServerTest {
protected:
    // Small enough for the cap test to fill with four rewards, while the other tests on this
    // server credit two at most.
    void configure(ServerConfig& c) override { c.rewardedUndosPerDay = 4; }

    void SetUp() override {
        // The base set-up comes first because the sign-up below already talks to the server.
        ServerTest::SetUp();
        // 500, 600, then 550 fits nowhere: every round starts with a loss after two tiles.
        scriptNumbers({500, 600, 550});
        key_ = signUp("watcher");
        // Rewards are signed for this id and undos() looks the balance up by it, so it has to
        // belong to the same account as key_.
        id_ = static_cast<std::int64_t>(userinfo(key_).getNumber("id"));
    }

    std::int64_t undos() {
        // Stays -1 when no row is found, which keeps a missing account apart from a balance of 0.
        std::int64_t n = -1;
        server_->storage().read([&](StoreTx& tx) { n = tx.scalar("SELECT undos FROM users WHERE id = ?", {id_}, -1); });
        return n;
    }

    // A new round that ends in a loss the player may undo; its game id.
    std::string lostRound() {
        const json start = game({{"action", "newgame"}, {"user_key", key_}}).doc().getObject("data");
        // The id arrives as a JSON number; going through an integer gives "12" where
        // std::to_string on a double would give "12.000000".
        const std::string gameId = std::to_string(static_cast<long long>(start.getNumber("gameId")));
        game({{"action", "getnumber"}, {"user_key", key_}, {"game_id", gameId}, {"tile", "1"}});
        const json loss = game({{"action", "getnumber"}, {"user_key", key_}, {"game_id", gameId}, {"tile", "2"}}).doc();
        // EXPECT and not ASSERT, since gtest's fatal checks can't be used in a function that
        // returns a value.
        EXPECT_EQ(loss.getObject("data").getString("status"), "L") << loss.stringify();
        return gameId;
    }

    // The reward's fields are appended to the request as they are, so an empty list sends a
    // request with no callback in it.
    json freeUndo(const std::string& gameId, const Fields& reward) {
        return game(concat({{"action", "free_undo"}, {"user_key", key_}, {"game_id", gameId}}, reward)).doc();
    }
    json video(const Fields& reward) {
        return user(concat({{"action", "rewarded_ad_complete"}, {"user_key", key_}}, reward)).doc();
    }

    std::string key_;
    std::int64_t id_ = 0;
};

// A reply without a code field gives 0.
int code(const json& r) { return r.has("code") ? static_cast<int>(r.getNumber("code")) : 0; }

TEST_F(AdRewards, TheNetworksSignedCallbackCreditsOnce) {
    const std::int64_t before = undos();
    const std::string gameId = lostRound();
    EXPECT_EQ(freeUndo(gameId, signedAdReward(id_, "tx-1")).getString("data"), "OK");
    EXPECT_EQ(undos(), before + 1) << "the first loss's undo costs 1";

    const json watched = video(signedAdReward(id_, "tx-2"));
    EXPECT_EQ(watched.getString("status"), "success") << watched.stringify();
    // One undo from the free undo and one from the video make before + 2; the reply and the stored
    // balance must agree.
    EXPECT_EQ(watched.getNumber("undos"), static_cast<double>(before + 2));
    EXPECT_EQ(undos(), before + 2);
}

TEST_F(AdRewards, ForgedCallbacksAreRefused) {
    const Fields good = signedAdReward(id_, "tx-forged");
    // Changes one field in a copy and keeps the signature made for the original values, so each
    // field row shows that the signature covers that field. A misspelt name would change nothing
    // and leave a valid reward.
    auto with = [&](const char* name, const std::string& value) {
        Fields f = good;
        for (auto& [k, v] : f) {
            if (k == name) v = value;
        }
        return f;
    };
    struct Case {
        const char* what;
        Fields reward;
    };
    const std::int64_t stranger = id_ + 1000;
    // The cut-short row takes the signature from good.back(), so it must stay the last field that
    // signedAdReward returns.
    const Case cases[] = {
        {"no callback at all", {}},
        {"signed under another key", signedAdReward(id_, "tx-forged", "rewarded-1", kStartMs, "not-the-network")},
        {"signed for another player", signedAdReward(stranger, "tx-forged")},
        {"another ad unit", with("ad_unit", "rewarded-2")},
        {"another transaction", with("transaction_id", "tx-other")},
        {"another time", with("reward_time", std::to_string(kStartMs + 1))},
        {"a signature cut short", with("signature", good.back().second.substr(0, 63))},
        {"a signature not in hex", with("signature", std::string(64, 'z'))},
        {"a time that is no number", with("reward_time", "soon")},
    };
    const std::int64_t before = undos();
    const std::string gameId = lostRound();
    for (const Case& c : cases) {
        // Both requests must refuse every row with the same code. One lost round serves all nine
        // rows, because a refusal does not use up its free undo.
        EXPECT_EQ(code(freeUndo(gameId, c.reward)), ERROR_REWARD_NOT_VERIFIED) << c.what;
        EXPECT_EQ(code(video(c.reward)), ERROR_REWARD_NOT_VERIFIED) << c.what;
    }
    EXPECT_EQ(undos(), before) << "nothing credited";
    // The loss's free undo is still there for a genuine callback.
    EXPECT_EQ(freeUndo(gameId, good).getString("data"), "OK");
}

TEST_F(AdRewards, AReplayedCallbackIsRefused) {
    const Fields reward = signedAdReward(id_, "tx-replayed");
    ASSERT_EQ(video(reward).getString("status"), "success");
    const std::int64_t after = undos();
    // The same fields go out again, so the signature still matches and only the spent transaction
    // can be the reason for the refusal.
    const json again = video(reward);
    EXPECT_EQ(again.getString("status"), "error");
    EXPECT_EQ(code(again), ERROR_REWARD_ALREADY_USED);
    // Nor can the same reward pay a free undo.
    EXPECT_EQ(code(freeUndo(lostRound(), reward)), ERROR_REWARD_ALREADY_USED);
    EXPECT_EQ(undos(), after);
}

TEST_F(AdRewards, RewardsStopAtTheDaysCapAndResumeNextDay) {
    // The cap is 4 rewarded undos: three videos, then a free undo worth 1 fills it.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(video(signedAdReward(id_, "v" + std::to_string(i))).getString("status"), "success");
    const std::string gameId = lostRound();
    ASSERT_EQ(freeUndo(gameId, signedAdReward(id_, "f0")).getString("data"), "OK");
    const std::int64_t capped = undos();
    // Transaction v3 is new and properly signed, so the cap alone refuses it: 3 videos + 1 free
    // undo = 4.
    EXPECT_EQ(code(video(signedAdReward(id_, "v3"))), ERROR_REWARD_LIMIT);
    EXPECT_EQ(undos(), capped);

    // A refusal by the cap leaves the callback unused: it pays tomorrow.
    clock_->advance(24LL * 3600 * 1000);
    EXPECT_EQ(video(signedAdReward(id_, "v3")).getString("status"), "success");
    EXPECT_EQ(undos(), capped + 1);
}

TEST_F(AdRewards, AFreeUndoRefusedByTheGameKeepsItsCallback) {
    const std::string gameId = lostRound();
    const Fields reward = signedAdReward(id_, "tx-kept");
    // This spends the loss's only free undo under another transaction, so the next refusal comes
    // from the round and not from the reward.
    ASSERT_EQ(freeUndo(gameId, signedAdReward(id_, "tx-first")).getString("data"), "OK");
    EXPECT_EQ(code(freeUndo(gameId, reward)), ERROR_ADDING_UNDO) << "one free undo per loss";
    EXPECT_EQ(video(reward).getString("status"), "success") << "the refused request did not use the callback";
}

TEST_F(AdRewards, WithoutAKeyNoRewardIsCredited) {
    // The client goes before the server it is connected to, and both are then built anew.
    client_.reset();
    server_->stop();
    ServerConfig c;
    // A fresh data directory holds no accounts, which is why the player signs up again below.
    c.dataDir = (dir_.path() / "keyless").string();
    c.passwordHash = "min";
    c.threads = 4;
    server_ = std::make_unique<GameServer>(c, clock_);
    server_->start();
    client_ = std::make_unique<HttpClient>(server_->baseUrl());
    // Overwrites the fixture's key and id so that video() and undos() address the account on the
    // new server.
    key_ = signUp("keyless");
    id_ = static_cast<std::int64_t>(userinfo(key_).getNumber("id"));
    const std::int64_t before = undos();
    // This config sets no ad key, so even a reward signed in the usual way cannot be verified and
    // is refused.
    EXPECT_EQ(code(video(signedAdReward(id_, "tx-1"))), ERROR_REWARD_NOT_VERIFIED);
    EXPECT_EQ(undos(), before);
}

}  // namespace
}  // namespace zorvex::server::testing
