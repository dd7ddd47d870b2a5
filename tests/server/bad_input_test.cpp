/*
 * Sends malformed, hostile and oversized requests to a running server and checks both the refusal
 * and what is left in storage. Each test signs up the accounts it needs and posts forms through
 * the fixture's helpers. It then reads the reply's status, JSON code or body. Two tests also read
 * the tables directly: one compares a text dump from before and after a batch of refusals, the
 * other counts users. A refusal inside the game API still arrives as HTTP 200 with a numeric code,
 * so tests look at real HTTP statuses only for body size and unknown paths.
 */
#include <gtest/gtest.h>

#include "server/storage/storage.h"
#include "tests/server/server_fixture.h"

namespace zorvex::server::testing {
namespace {

class BadInput : public ServerTest {
protected:
    // 65536 bytes. BodySizes depends on this value lying between its two paddings of 20000 and
    // 100000 characters.
    void configure(ServerConfig& c) override { c.bodyLimit = 64 * 1024; }

    // Everything a request could have changed.
    std::string snapshot() {
        std::string s;
        server_->storage().read([&](StoreTx& tx) {
            // The ORDER BY clauses make two dumps of the same data identical text, so a plain
            // string comparison is enough. A column left out of these lists is not compared, so
            // add any new one that requests can change.
            for (const char* sql : {"SELECT id, username, COALESCE(phone, ''), undos, key_hash FROM users ORDER BY id",
                                    "SELECT id, board, pending, state, undos_used, draws, points FROM games ORDER BY id",
                                    "SELECT day, user_id, total FROM day_scores ORDER BY day, user_id"}) {
                for (const auto& row : tx.query(sql)) {
                    // The bar after each column keeps neighbours apart: without it "1","23" and
                    // "12","3" would dump alike.
                    for (std::size_t i = 0; i < row.cols.size(); ++i) s += row.text(i) + "|";
                    s += "\n";
                }
            }
        });
        return s;
    }
    // Starts a game for the key, so it writes to storage and has to run before a snapshot is
    // taken. The cast to an integer keeps decimals out of the id, which goes back to the server as
    // a form field.
    std::string gameId(const std::string& key) {
        const json r = game({{"action", "newgame"}, {"user_key", key}}).doc();
        return std::to_string(static_cast<long long>(r.getObject("data").getNumber("gameId")));
    }
};

int code(const json& r) { return static_cast<int>(r.getNumber("code")); }

TEST_F(BadInput, RefusalsLeaveNoTrace) {
    const std::string owner = signUp("owner");
    const std::string stranger = signUp("stranger");
    const std::string id = gameId(owner);
    // Taken after both sign-ups and the new game, so only the refused requests lie between the two
    // snapshots.
    const std::string before = snapshot();
    const std::string badKey = "0123456789abcdef0123456789abcdef";
    // The expected codes form groups: 5 for a missing or unknown key, 1 for a missing or malformed
    // field or action, 3 for a game this key cannot reach, 15 for an undo with no lost game. A
    // stranger's request gets the same 3 as an id that does not exist. The id followed by " OR
    // 1=1" begins with a valid number, so it is refused only if the whole field is parsed.
    struct Case {
        const char* what;
        Fields fields;
        int code;
    } cases[] = {
        {"no key", {{"action", "newgame"}}, 5},
        {"wrong key", {{"action", "newgame"}, {"user_key", badKey}}, 5},
        {"malformed key", {{"action", "getnumber"}, {"user_key", "' OR '1'='1"}, {"game_id", id}}, 5},
        {"no game id", {{"action", "getnumber"}, {"user_key", owner}}, 1},
        {"game id not a number", {{"action", "getnumber"}, {"user_key", owner}, {"game_id", "abc"}}, 1},
        {"game id with SQL", {{"action", "getnumber"}, {"user_key", owner}, {"game_id", id + " OR 1=1"}}, 1},
        {"negative game id", {{"action", "getnumber"}, {"user_key", owner}, {"game_id", "-1"}}, 1},
        {"unknown game", {{"action", "getnumber"}, {"user_key", owner}, {"game_id", "999999"}}, 3},
        {"stranger's getnumber", {{"action", "getnumber"}, {"user_key", stranger}, {"game_id", id}, {"tile", "1"}}, 3},
        {"stranger's undo", {{"action", "undo"}, {"user_key", stranger}, {"game_id", id}}, 3},
        {"stranger's free undo", {{"action", "free_undo"}, {"user_key", stranger}, {"game_id", id}}, 3},
        {"stranger's speed play", {{"action", "speedplay"}, {"user_key", stranger}, {"game_id", id}}, 3},
        {"undo without a loss", {{"action", "undo"}, {"user_key", owner}, {"game_id", id}}, 15},
        {"challenge id not a number", {{"action", "newgame"}, {"user_key", owner}, {"challenge_id", "x"}}, 1},
        // The key is checked before any other field.
        {"wrong key and a bad tile", {{"action", "getnumber"}, {"user_key", badKey}, {"game_id", id}, {"tile", "99"}}, 5},
        {"wrong key and a bad challenge id", {{"action", "newgame"}, {"user_key", badKey}, {"challenge_id", "x"}}, 5},
        {"missing action", {{"user_key", owner}}, 1},
        {"unknown action", {{"action", "launch_missiles"}, {"user_key", owner}}, 1},
    };
    for (const auto& c : cases) {
        const Reply r = game(c.fields);
        EXPECT_EQ(r.status, 200) << c.what;
        const json doc = r.doc();
        EXPECT_EQ(code(doc), c.code) << c.what << ": " << r.body;
        EXPECT_FALSE(doc.getString("message").empty()) << c.what;
        EXPECT_FALSE(doc.has("data")) << c.what;
    }
    // One comparison covers the whole table: a mismatch shows that some case wrote data, not which
    // one.
    EXPECT_EQ(snapshot(), before);
    // The owner's game is untouched and plays on.
    EXPECT_TRUE(game({{"action", "getnumber"}, {"user_key", owner}, {"game_id", id}, {"tile", "17"}}).doc().has("data"));
}

TEST_F(BadInput, SqlMetacharactersInEveryTextField) {
    const std::string quote = "x'); DROP TABLE users; --";
    const std::string name = "o'Brien\"; --";
    // A name with quotes is just a name.
    const std::string key = signUp(name, quote);
    EXPECT_EQ(userinfo(key).getString("username"), name);
    // A successful login is recognised by its bare 32-character body, not by a JSON field.
    EXPECT_EQ(user({{"action", "login"}, {"username", name}, {"password", quote}}).body.size(), 32u);
    EXPECT_NE(user({{"action", "login"}, {"username", "' OR '1'='1"}, {"password", "' OR '1'='1"}}).body.find("invalid"),
              std::string::npos);
    // Order matters: the third entry confirms the phone number that the second one signs up with.
    const Fields refusedStatus[] = {
        {{"action", "signup"}, {"phone_number", "5550000000' OR 1=1"}, {"version", quote}},
        {{"action", "signup"}, {"phone_number", "5550000009"}, {"version", quote}, {"referrer", quote}},
        {{"action", "confirm_phone"}, {"phone_number", "5550000009"}, {"confirmation_code", quote}},
        {{"action", "confirm_phone"}, {"phone_number", quote}},
        {{"action", "update_username"}, {"user_key", key}, {"username", quote}},
        {{"action", "review"}, {"userkey", key}, {"rating", "5; DELETE FROM users"}, {"review", quote}},
        {{"action", "merge_accounts"}, {"old_userkey", quote}, {"new_userkey", key}},
    };
    for (const auto& f : refusedStatus) {
        const json r = user(f).doc();
        // Only the presence of a status is checked, not its value, because the second sign-up goes
        // through.
        EXPECT_TRUE(r.has("status")) << r.stringify();
    }
    // The second sign-up above (a quote as version and referral code) made an account; the
    // quoted version is stored as written.
    std::int64_t users = 0;
    std::string version;
    server_->storage().read([&](StoreTx& tx) {
        users = tx.scalar("SELECT COUNT(*) FROM users");
        version = tx.one("SELECT version FROM users WHERE phone = '5550000009'")->text(0);
    });
    // The two are the account with quotes in its name and the one for 5550000009. The sign-up with
    // SQL in its phone number adds none, and a DROP or DELETE that ran would break this count.
    EXPECT_EQ(users, 2);
    // The stored version is cut at 32 characters; this quote has 25, so it is expected back whole.
    EXPECT_EQ(version, quote.substr(0, 32));
    EXPECT_EQ(code(global({{"action", "winners"}, {"user_id", "1 OR 1=1"}}).doc()), 1);
    EXPECT_EQ(code(global({{"action", "todayscores"}, {"user_id", quote}}).doc()), 1);
    // The user_id is valid here, which leaves the key as the only reason for a refusal.
    EXPECT_EQ(code(global({{"action", "winners"}, {"user_id", "1"}, {"user_key", quote}}).doc()), 5);
    // A device without a key sends the field empty: the public lists still answer.
    EXPECT_TRUE(global({{"action", "winners"}, {"user_id", "1"}, {"user_key", ""}}).doc().has("data"));
    EXPECT_TRUE(global({{"action", "todayscores"}, {"user_id", "1"}, {"user_key", ""}}).doc().has("data"));
}

// A device whose key was replaced hears code 5 even when its other fields are off too.
TEST_F(BadInput, TheKeyIsCheckedBeforeEveryOtherField) {
    const std::string stale = "0123456789abcdef0123456789abcdef";
    // Every case pairs the unknown key with a second error: a rating or user_id that is not a
    // number, or no username at all. Code 5 therefore proves which check ran first. The review
    // action spells its key field userkey, the others user_key.
    struct Case {
        const char* script;
        Fields fields;
    } cases[] = {
        {"actions/user.php", {{"action", "review"}, {"userkey", stale}, {"rating", "nine"}, {"review", "NONE"}}},
        {"actions/user.php", {{"action", "update_username"}, {"user_key", stale}}},
        {"actions/global.php", {{"action", "winners"}, {"user_key", stale}, {"user_id", "x"}}},
        {"actions/global.php", {{"action", "todayscores"}, {"user_key", stale}, {"user_id", "x"}}},
    };
    for (const auto& c : cases) {
        const json r = client_->post(c.script, c.fields).doc();
        // The label is the first field's value, so action has to stay first in each case.
        EXPECT_EQ(code(r), 5) << c.fields[0].second << ": " << r.stringify();
    }
}

TEST_F(BadInput, BodySizes) {
    const std::string key = signUp("sizes");
    // Bigger than the HTTP library's own 8 KB form limit, within ours: answered normally.
    const Reply fine = user({{"action", "userinfo"}, {"user_key", key}, {"pad", std::string(20000, 'a')}});
    EXPECT_EQ(fine.status, 200);
    EXPECT_EQ(fine.doc().getString("username"), "sizes");
    // Over the limit: refused before it is read.
    const Reply huge = user({{"action", "userinfo"}, {"user_key", key}, {"pad", std::string(100000, 'a')}});
    // This refusal is a real HTTP status, unlike the field errors that come back with 200.
    EXPECT_EQ(huge.status, 413) << huge.body;
    // A field over its own length limit is refused by name.
    const json longName = user({{"action", "update_username"}, {"user_key", key}, {"username", std::string(300, 'n')}}).doc();
    // 300 characters fit easily in the body limit, so it is the username's own limit that answers.
    EXPECT_EQ(longName.getString("status"), "error");
    // Bytes that are not a form at all.
    const Reply junk = client_->postRaw("actions/game.php", std::string("\x01\x02%zz&&==&action", 16));
    // The length 16 is passed explicitly and covers the whole literal. It holds control bytes, a
    // broken percent escape, empty pairs and an action without a value, which ends as code 1 like
    // a missing action.
    EXPECT_EQ(junk.status, 200);
    EXPECT_EQ(code(junk.doc()), 1);
    EXPECT_EQ(client_->get("actions/nothing.php").status, 404);
    // Decoded, the path is portraits/../../zorvex.db, which climbs out of the portraits folder; it
    // must look like any file that is not there.
    EXPECT_EQ(client_->get("portraits/..%2F..%2Fzorvex.db").status, 404);
}

}  // namespace
}  // namespace zorvex::server::testing
