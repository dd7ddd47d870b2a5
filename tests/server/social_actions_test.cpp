/*
 * Drives a running server through the same requests a client would send and checks the social
 * features: friend codes, follows, player search, contact lists, challenges across an account
 * merge, portraits, the day's high score and video rewards. A typical test signs up accounts,
 * keeps the user keys it gets back, sends actions with them, then reads the outcome from a later
 * "userinfo" answer or from the undo balance. Limits tied to time are tested by advancing the
 * shared clock, so no test has to wait. State that would take long to reach by play, such as
 * balances, names or day totals, is set directly before the action under test. The last test needs
 * no server and checks two text helpers alone.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <cctype>
#include <set>
#include <string>

#include "server/core/calendar.h"
#include "server/core/services.h"
#include "server/social/profile_image.h"
#include "server/social/social.h"
#include "tests/server/social_server.h"

namespace zorvex::server {
namespace {

// Adds two helpers to the shared server fixture: one reduces a search answer to its names, the
// other builds the contact list text that "send_contacts" takes.
class SocialActionsTest : public SocialServerTest {
protected:
    // Gives the names as a set, so a test does not depend on the order of the rows. Two rows with
    // the same name would collapse into one, so counting by size() needs distinct names. An answer
    // that is not a list is reported with its body.
    std::set<std::string> searchNames(const std::string& key, const std::string& term) {
        const Reply r = user({{"action", "search"}, {"user_key", key}, {"term", term}});
        const json list = r.doc();
        EXPECT_EQ(list.type(), jsonType::_array) << r.body;
        std::set<std::string> names;
        for (std::size_t i = 0; i < list.length(); ++i) names.insert(list.value(i).getString("username"));
        return names;
    }
    // Builds `count` contacts numbered from `from`, so two calls with overlapping ranges share
    // phone numbers: contacts(0, 4) and contacts(2, 4) have 1002 and 1003 in common. The numbers
    // are written with country code, brackets and dashes, so the server has to normalize them
    // before it can compare. Keep from + i below 9000, or the last group grows to five digits.
    static std::string contacts(int from, int count) {
        json list = json::_array();
        for (int i = 0; i < count; ++i) {
            json c = json::_object();
            c._set("name", "Friend " + std::to_string(from + i));
            c._set("phone", "+1 (646) 555-" + std::to_string(1000 + from + i));
            list._push(c);
        }
        return list.stringify();
    }
};

// One good code is accepted first, because the "used twice" case below only holds once that
// friendship exists. A success is told from a refusal by the "data" member, and the message must
// name the right reason.
TEST_F(SocialActionsTest, AFriendCodeIsRefusedWithItsReason) {
    const std::string a = signup("7185550200");
    const std::string b = signup("7185550201");
    const std::string codeOf_a = user({{"action", "userinfo"}, {"user_key", a}}).doc().getString("referral_code");
    const std::string codeOf_b = user({{"action", "userinfo"}, {"user_key", b}}).doc().getString("referral_code");
    auto add = [&](const std::string& code) { return user({{"action", "add_friend"}, {"user_key", a}, {"code", code}}).doc(); };
    // Counts friends from the player's own record, so both ends of a friendship can be checked
    // apart.
    auto friendsOf = [&](const std::string& key) {
        return user({{"action", "userinfo"}, {"user_key", key}}).doc().getObject("connections").getArray("friends").length();
    };

    std::string lower = codeOf_b;
    // The cast to unsigned char matters: std::tolower is undefined for a negative char value.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(add(lower).has("data")) << "a code is read in any case";
    struct Refusal {
        std::string code;
        const char* why;
        const char* message;
    };
    // The first row depends on the add above having succeeded. The message is compared by
    // substring, since the answer may put a name before "is already your friend."
    const Refusal refusals[] = {
        {codeOf_b, "a code used twice", "is already your friend."},
        {codeOf_a, "the player's own code", "That is your own referral code."},
        {"ZZZZZ9", "nobody's code", "Invalid referral code."},
    };
    for (const Refusal& r : refusals) {
        const json answer = add(r.code);
        EXPECT_FALSE(answer.has("data")) << r.why;
        EXPECT_NE(answer.getString("message").find(r.message), std::string::npos) << r.why << ": " << answer.stringify();
    }
    // Four adds were sent and one succeeded, so exactly one friend must be on each side.
    EXPECT_EQ(friendsOf(a), 1u) << "no second row for the same friend";
    EXPECT_EQ(friendsOf(b), 1u);
}

// Wrong guesses count against the player who sends them. After ten, a correct code is refused too,
// with code 22 instead of the 4 given for an unknown code, until the window has run out.
TEST_F(SocialActionsTest, AFloodOfFriendCodesIsStoppedUntilItsWindowPasses) {
    const std::string a = signup("7185550300");
    const std::string b = signup("7185550301");
    const std::string c = signup("7185550302");
    const std::string codeOf_b = user({{"action", "userinfo"}, {"user_key", b}}).doc().getString("referral_code");
    auto add = [&](const std::string& key, const std::string& code) {
        return user({{"action", "add_friend"}, {"user_key", key}, {"code", code}}).doc();
    };
    // Ten unknown codes, each refused as unknown; then even the right code is refused.
    for (int i = 0; i < 10; ++i) {
        // The codes run from QQQQ10 to QQQQ19: six characters, like a real code, and different
        // each time, so they fail for being unknown and not for their length.
        const json answer = add(a, "QQQQ" + std::to_string(10 + i));
        EXPECT_EQ(answer.getNumber("code"), 4) << i << ": " << answer.stringify();
    }
    const json stopped = add(a, codeOf_b);
    EXPECT_EQ(stopped.getNumber("code"), 22) << stopped.stringify();
    EXPECT_NE(stopped.getString("message").find("Too many"), std::string::npos);
    // Player c adds the same code that was just refused to a, which shows that the limit follows
    // the sender and not the code.
    EXPECT_TRUE(add(c, codeOf_b).has("data")) << "another player's tries are counted apart";

    // Sixteen minutes on the test clock are enough for the window to end.
    clock_->advance(16LL * 60 * 1000);
    EXPECT_TRUE(add(a, codeOf_b).has("data")) << "the window has passed";
}

// Search terms go into a LIKE pattern, where % stands for any run of characters and _ for any
// single one. The names are chosen so that a term left unescaped would match too many of them.
TEST_F(SocialActionsTest, SearchTreatsSqlAndLikeCharactersAsText) {
    const std::string key = signup("4155550100");
    const char* names[] = {"ann%ie", "ann_ie", "annxie", "o'brien", "back\\slash"};
    // The numbers end in 110 to 114, clear of the searching account's 100, so five separate
    // accounts get renamed.
    for (int i = 0; i < 5; ++i) rename(idOf(signup("41555501" + std::to_string(10 + i))), names[i]);

    // As a wildcard, % would match all five names; as text it is found only in "ann%ie".
    EXPECT_EQ(searchNames(key, "%"), (std::set<std::string>{"ann%ie"}));
    // The name "annxie" is there for this kind of case: a wildcard _ would accept its x.
    EXPECT_EQ(searchNames(key, "_"), (std::set<std::string>{"ann_ie"}));
    EXPECT_EQ(searchNames(key, "\\"), (std::set<std::string>{"back\\slash"}));
    // An upper-case term finds lower-case names, so matching ignores case.
    EXPECT_EQ(searchNames(key, "ANN"), (std::set<std::string>{"ann%ie", "ann_ie", "annxie"}));
    EXPECT_EQ(searchNames(key, "o'b"), (std::set<std::string>{"o'brien"}));
    // The quote has to stay part of the term. If it closed the SQL string, the condition after it
    // would match every row.
    EXPECT_TRUE(searchNames(key, "' OR 1=1 --").empty());
    // No match is answered with an empty list, not with an error.
    EXPECT_EQ(user({{"action", "search"}, {"user_key", key}, {"term", "zzz"}}).body, "[]");
}

// 27 accounts match, two more than the limit. Their names, player0 to player26, are all different,
// so the size of the set equals the number of rows for them.
TEST_F(SocialActionsTest, SearchAnswersAtMost25Players) {
    const std::string key = signup("4155550200");
    for (int i = 0; i < 27; ++i) rename(idOf(signup("41555502" + std::to_string(10 + i))), "player" + std::to_string(i));
    EXPECT_EQ(searchNames(key, "player").size(), 25u);
}

// A number pays one undo the first time any account sends it, and an account earns at most ten
// this way per day. The answer is the number of undos earned by that one request. Both balances
// start at 0, so the totals can be compared with the sums of the answers.
TEST_F(SocialActionsTest, ContactsEarnOneUndoPerNewNumberAndTenADay) {
    const std::string a = signup("6465550100");
    const std::string b = signup("6465550101");
    const std::int64_t idA = idOf(a), idB = idOf(b);
    setUndos(idA, 0);
    setUndos(idB, 0);
    auto send = [&](const std::string& key, const std::string& text) {
        return user({{"action", "send_contacts"}, {"user_key", key}, {"contacts", text}}).body;
    };
    EXPECT_EQ(send(a, contacts(0, 4)), "4");
    EXPECT_EQ(send(a, contacts(0, 4)), "0") << "numbers sent before earn nothing";
    // The range 2 to 5 overlaps a's 0 to 3 in 2 and 3, which leaves 4 and 5 to pay.
    EXPECT_EQ(send(b, contacts(2, 4)), "2") << "two of them someone else sent already";
    // Twelve new numbers, but a has already earned 4 today, so 10 - 4 = 6 are paid.
    EXPECT_EQ(send(a, contacts(100, 12)), "6") << "ten a day";
    EXPECT_EQ(undos(idA), 10);
    // A day later the allowance starts afresh: 3 more on top of 10 gives 13, while b's balance
    // stays at 2.
    clock_->advance(24LL * 3600 * 1000);
    EXPECT_EQ(send(a, contacts(200, 3)), "3");
    EXPECT_EQ(undos(idA), 13);
    EXPECT_EQ(undos(idB), 2);
    // Not a list: the answer is a sentence the game shows, not a number.
    const std::string refused = send(a, "not json");
    // A count here has at most two digits, so a longer body can only be the sentence.
    EXPECT_GT(refused.size(), 4u);
    EXPECT_EQ(undos(idA), 13);
}

// Checks that a friendship is mutual while a follow has a direction: what a does must show up as
// "friends" on both records, but as "following" on a's and "followers" on b's.
TEST_F(SocialActionsTest, FriendsByCodeAndFollowsReachTheUserRecord) {
    const std::string a = signup("7185550100");
    const std::string b = signup("7185550101");
    const json recB = user({{"action", "userinfo"}, {"user_key", b}}).doc();
    const std::string code = recB.getString("referral_code");
    ASSERT_EQ(code.size(), 6u);

    const json added = user({{"action", "add_friend"}, {"user_key", a}, {"code", code}}).doc();
    EXPECT_EQ(added.getObject("data").getNumber("id"), recB.getNumber("id"));
    EXPECT_TRUE(added.getObject("data").has("profile"));
    EXPECT_TRUE(user({{"action", "add_friend"}, {"user_key", a}, {"code", "ZZZZZZ"}}).doc().has("code"));
    const std::string ownCode = user({{"action", "userinfo"}, {"user_key", a}}).doc().getString("referral_code");
    EXPECT_TRUE(user({{"action", "add_friend"}, {"user_key", a}, {"code", ownCode}}).doc().has("code"));

    const std::string idB = std::to_string(static_cast<std::int64_t>(recB.getNumber("id")));
    EXPECT_EQ(user({{"action", "follow"}, {"user_key", a}, {"user_id", idB}}).doc().getString("status"), "success");
    const json connA = user({{"action", "userinfo"}, {"user_key", a}}).doc().getObject("connections");
    ASSERT_EQ(connA.getArray("friends").length(), 1u);
    // A friend row is read by position: index 1 holds the id as text, and index 3 the shown name,
    // which the merge test below relies on.
    EXPECT_EQ(connA.getArray("friends").value(0).getString(1), idB);
    EXPECT_EQ(connA.getArray("following").length(), 1u);
    const json connB = user({{"action", "userinfo"}, {"user_key", b}}).doc().getObject("connections");
    EXPECT_EQ(connB.getArray("friends").length(), 1u) << "friendship goes both ways";
    EXPECT_EQ(connB.getArray("followers").length(), 1u);

    EXPECT_EQ(user({{"action", "unfollow"}, {"user_key", a}, {"user_id", idB}}).doc().getString("status"), "success");
    // The unfollow was sent by a but is checked on b's record, the side that did not ask for it.
    EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", b}}).doc().getObject("connections").getArray("followers").length(),
              0u);
    EXPECT_EQ(user({{"action", "follow"}, {"user_key", a}, {"user_id", "999999"}}).doc().getString("status"), "error");
    // The key has the usual 32 characters but belongs to nobody. Code 5 is also what the merge
    // test expects for the key of an account that is gone.
    EXPECT_EQ(user({{"action", "follow"}, {"user_key", "0123456789abcdef0123456789abcdef"}, {"user_id", idB}})
                  .doc()
                  .getNumber("code"),
              5);
}

// A phone account that already did something social folds into a user-name account: its
// friends, follows, invitations, video rewards and challenges go along, and it is gone.
TEST_F(SocialActionsTest, MergingAPhoneAccountCarriesItsSocialRows) {
    const std::string phone = signup("7185550110");
    const std::string friendKey = signup("7185550111");
    const std::int64_t friendId = idOf(friendKey);
    const std::string friendCode = user({{"action", "userinfo"}, {"user_key", friendKey}}).doc().getString("referral_code");
    // The reward is signed for this account's id. This and the contact below must come before the
    // challenge, because they earn the undos from which its wager is paid.
    ASSERT_EQ(user(testing::concat({{"action", "rewarded_ad_complete"}, {"user_key", phone}},
                                   testing::signedAdReward(idOf(phone), "merge-1")))
                  .doc()
                  .getString("status"),
              "success");
    ASSERT_TRUE(user({{"action", "add_friend"}, {"user_key", phone}, {"code", friendCode}}).doc().has("data"));
    ASSERT_EQ(user({{"action", "follow"}, {"user_key", phone}, {"user_id", std::to_string(friendId)}}).doc().getString("status"),
              "success");
    ASSERT_EQ(user({{"action", "follow"}, {"user_key", friendKey}, {"user_id", std::to_string(idOf(phone))}})
                  .doc()
                  .getString("status"),
              "success");
    ASSERT_EQ(user({{"action", "send_contacts"}, {"user_key", phone}, {"contacts", contacts(0, 1)}}).body, "1");
    const std::string challenge =
        user({{"action", "challenge_request"}, {"userkey", phone}, {"opponent_id", std::to_string(friendId)}, {"undo_wager", "1"}})
            .body;
    // "0" is the answer for a challenge that was not created; otherwise the body is the new
    // challenge's id, used again at the end.
    ASSERT_NE(challenge, "0");

    const std::string named = user({{"action", "signup"}, {"username", "dana"}, {"email_address", ""}, {"password", "pw123456"},
                                    {"password_confirm", "pw123456"}, {"version", "1.0"}})
                                  .body;
    // A sign-up that succeeds answers with a bare 32-character key, so the length tells it from an
    // error text.
    ASSERT_EQ(named.size(), 32u) << named;
    const json merged = user({{"action", "merge_accounts"}, {"old_userkey", phone}, {"new_userkey", named}}).doc();
    ASSERT_EQ(merged.getString("status"), "success") << merged.stringify();

    const json rec = user({{"action", "userinfo"}, {"user_key", named}}).doc();
    const json conn = rec.getObject("connections");
    ASSERT_EQ(conn.getArray("friends").length(), 1u);
    EXPECT_EQ(conn.getArray("friends").value(0).getString(1), std::to_string(friendId));
    EXPECT_EQ(conn.getArray("following").length(), 1u);
    EXPECT_EQ(conn.getArray("followers").length(), 1u);
    ASSERT_EQ(rec.getObject("challenges").getArray("active").length(), 1u);
    // The challenge was made by the phone account, so its challenger id has to be rewritten to the
    // surviving account.
    EXPECT_EQ(rec.getObject("challenges").getArray("active").value(0).getNumber("challenger_id"), rec.getNumber("id"));
    // The phone side's number was never confirmed, so it had no starting undos: +1 video, +1
    // invitation, -1 wager; 3 on the name side.
    EXPECT_EQ(rec.getNumber("undo_buttons"), 4);
    // The friend sees the merged account, and the phone account's key is dead.
    const json friendConn = user({{"action", "userinfo"}, {"user_key", friendKey}}).doc().getObject("connections");
    ASSERT_EQ(friendConn.getArray("friends").length(), 1u);
    EXPECT_EQ(friendConn.getArray("friends").value(0).getString(3), "dana");
    EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", phone}}).doc().getNumber("code"), 5);
    // The challenge still answers for its new owner's opponent.
    EXPECT_TRUE(user({{"action", "challenge_decline"}, {"userkey", friendKey}, {"challenge_id", challenge}}).doc().has("id"));
    // Declining hands the wagered undo back to the challenger, now the merged account: 4 + 1 = 5.
    EXPECT_EQ(undos(static_cast<std::int64_t>(rec.getNumber("id"))), 5);
}

// Challenges between the two accounts being merged would pit the player against themselves:
// they are dropped and every undo they hold comes back.
TEST_F(SocialActionsTest, MergingDropsChallengesBetweenTheTwoAccounts) {
    // Two challenges are set up, one in each direction and in different states: a pending one
    // holding 2 undos from the phone side, and an accepted one holding 1 from each side.
    const std::string phone = signup("7185550120");
    const std::string named = user({{"action", "signup"}, {"username", "eli"}, {"email_address", ""}, {"password", "pw123456"},
                                    {"password_confirm", "pw123456"}, {"version", "1.0"}})
                                  .body;
    ASSERT_EQ(named.size(), 32u) << named;
    const std::int64_t phoneId = idOf(phone), namedId = idOf(named);
    setUndos(phoneId, 5);
    setUndos(namedId, 5);
    const std::string requested =
        user({{"action", "challenge_request"}, {"userkey", phone}, {"opponent_id", std::to_string(namedId)}, {"undo_wager", "2"}})
            .body;
    ASSERT_NE(requested, "0");
    const std::string active =
        user({{"action", "challenge_request"}, {"userkey", named}, {"opponent_id", std::to_string(phoneId)}, {"undo_wager", "1"}})
            .body;
    ASSERT_NE(active, "0");
    ASSERT_TRUE(json::JSONParse(user({{"action", "challenge_accept"}, {"userkey", phone}, {"challenge_id", active}}).body)
                    .has("id"));
    // Of the 10 undos at the start, 2 + 1 + 1 are held as wagers, which leaves 6.
    ASSERT_EQ(undos(phoneId) + undos(namedId), 6);

    const json merged = user({{"action", "merge_accounts"}, {"old_userkey", phone}, {"new_userkey", named}}).doc();
    ASSERT_EQ(merged.getString("status"), "success") << merged.stringify();
    const json rec = user({{"action", "userinfo"}, {"user_key", named}}).doc();
    EXPECT_EQ(rec.getObject("challenges").getArray("active").length(), 0u) << rec.getObject("challenges").stringify();
    // The 6 free undos and the 4 held ones end up on the surviving account, so none is lost or
    // paid twice.
    EXPECT_EQ(undos(namedId), 10);
    // The accepted challenge would have allowed a round before the merge; asking for one by its
    // old id must now give no game data.
    const json game =
        http_->post("actions/game.php", {{"action", "newgame"}, {"user_key", named}, {"challenge_id", active}}).doc();
    EXPECT_FALSE(game.has("data")) << "no round of a dropped challenge";
}

// sodium_base64_encoded_len counts the closing zero byte, and sodium_bin2base64 writes it, so the
// last character is dropped. Three bytes, for example, need a buffer of 5 and give a string of 4.
std::string base64(const std::vector<unsigned char>& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

// Follows a picture from upload to download, then through refused uploads and a restart. The
// stored address must stay valid at each stage.
TEST_F(SocialActionsTest, PortraitIsStoredUnderOurNameAndServedBack) {
    // sodium_init returns 1 if the library was set up before, so anything but a negative value is
    // fine.
    ASSERT_GE(sodium_init(), 0);
    const std::string key = signup("9175550100");
    std::vector<unsigned char> rgba(16 * 16 * 4, 90);
    const json answer = user({{"action", "profile_image"}, {"userkey", key},
                              {"image", base64(encodeRgbaPng(rgba, 16, 16))}})
                            .doc();
    ASSERT_EQ(answer.getString("status"), "success") << answer.stringify();
    const std::string address = answer.getString("message");
    ASSERT_EQ(address.rfind(server_->baseUrl() + "portraits/", 0), 0u) << address;
    // The client takes paths relative to the server's base address, so that prefix is cut off
    // first.
    const Reply picture = http_->get(address.substr(server_->baseUrl().size()));
    EXPECT_EQ(picture.status, 200);
    // The served bytes go through the same decoder as an upload, which proves they are still a
    // readable picture of the right width.
    const auto back = decodePortrait(base64(std::vector<unsigned char>(picture.body.begin(), picture.body.end())));
    ASSERT_TRUE(std::holds_alternative<Portrait>(back));
    EXPECT_EQ(std::get<Portrait>(back).width, 16u);
    EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", key}}).doc().getString("profile_image"), address);

    // Refused pictures leave the portrait as it was.
    std::vector<unsigned char> tooBig(kMaxPortraitBytes + 100, 0);
    // A real PNG is placed at the front of the oversized buffer, so the upload is not refused
    // merely for lacking a PNG start. The second image has a GIF header instead.
    const auto png = encodeRgbaPng(rgba, 16, 16);
    std::copy(png.begin(), png.end(), tooBig.begin());
    for (const std::string& image : {base64(tooBig), base64({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0})}) {
        const json refused = user({{"action", "profile_image"}, {"userkey", key}, {"image", image}}).doc();
        EXPECT_EQ(refused.getString("status"), "error");
    }
    EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", key}}).doc().getString("profile_image"), address);

    // The next start has another base address (local mode picks a new port): the stored
    // address follows it, and the picture is still there.
    ServerConfig config = server_->config();
    config.publicUrl = "http://127.0.0.1:9/";
    // The client goes first, then the old server is stopped. make_unique builds the new server
    // before the assignment destroys the old one, so without stop() two running servers would
    // share one configuration.
    http_.reset();
    server_->stop();
    server_ = std::make_unique<GameServer>(config, clock_);
    server_->start();
    http_ = std::make_unique<HttpClient>(server_->baseUrl());
    const std::string moved = user({{"action", "userinfo"}, {"user_key", key}}).doc().getString("profile_image");
    EXPECT_EQ(moved, "http://127.0.0.1:9/" + address.substr(address.find("portraits/")));
    // Only the path after the public address is requested, through a client connected to the
    // server's own base address.
    EXPECT_EQ(http_->get(moved.substr(std::string("http://127.0.0.1:9/").size())).status, 200);
}

// Checks answers whose exact form matters to the reader: a high score answer starts with "false"
// unless the asking player leads the day, and otherwise carries the total after a colon.
TEST_F(SocialActionsTest, HighScoreCheckReviewAndVideoRewardsAnswerWhatTheGameReads) {
    const std::string key = signup("3125550100");
    const std::string rival = signup("3125550101");
    const std::int64_t id = idOf(key), rivalId = idOf(rival);
    auto highScore = [&] { return user({{"action", "check_high_score"}, {"user_key", key}}).body; };
    EXPECT_EQ(highScore().rfind("false", 0), 0u) << "no score today";
    // The day key comes from the server's own calendar and the test clock, so the rows written
    // below belong to the day the server looks up.
    const std::string today = server_->services().calendar.dayOf(clock_->nowMs());
    // Writes a day total straight into storage. A second call for the same player and day replaces
    // only the total, which lets the rival go from 80 to 130 later on. The parameter `user` hides
    // the fixture's user() inside this lambda.
    auto setTotal = [&](std::int64_t user, std::int64_t total) {
        server_->storage().write([&](StoreTx& tx) {
            tx.exec("INSERT INTO day_scores (day, user_id, total, updated_ms, last_game) VALUES (?, ?, ?, 0, 0) "
                    "ON CONFLICT (day, user_id) DO UPDATE SET total = excluded.total",
                    {today, user, total});
        });
    };
    setTotal(id, 120);
    setTotal(rivalId, 80);
    // The game splits the answer at ':' and reads the second part as the day's high score.
    const std::string leader = highScore();
    ASSERT_NE(leader.find(':'), std::string::npos) << leader;
    EXPECT_EQ(leader.substr(leader.find(':') + 1), "120");
    setTotal(rivalId, 130);
    EXPECT_EQ(highScore().rfind("false", 0), 0u) << "someone else leads now";

    EXPECT_NE(user({{"action", "review"}, {"userkey", key}, {"rating", "5"}, {"review", "NONE"}}).body.find("success"),
              std::string::npos);
    EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", key}}).doc().getString("review_prompt"), "1");

    setUndos(id, 0);
    const auto video = [&](int i) {
        // Each video gets its own reward id, so the ones that go unpaid below are stopped by the
        // daily limit and not as repeats.
        return testing::concat({{"action", "rewarded_ad_complete"}, {"user_key", key}},
                               testing::signedAdReward(id, "video-" + std::to_string(i)));
    };
    // Twelve rewards are claimed from a balance of 0 and ten are paid. The one sent a day later
    // pays again, giving 11.
    for (int i = 0; i < 12; ++i) user(video(i));
    EXPECT_EQ(undos(id), 10) << "ten video rewards a day";
    clock_->advance(24LL * 3600 * 1000);
    user(video(12));
    EXPECT_EQ(undos(id), 11);
}

TEST(SocialText, LikePatternAndPhoneNumbers) {
    // Each of %, _ and the backslash gets a backslash before it, and the whole is wrapped in % to
    // match anywhere in a name. The doubled backslashes here are C++ escapes: the input ends in a
    // single one.
    EXPECT_EQ(likeContaining("a%b_c\\"), "%a\\%b\\_c\\\\%");
    struct Case {
        const char* in;
        const char* out;
    };
    // Punctuation is dropped and a leading 1 is cut from an eleven-digit number, so the first two
    // spellings give the same ten digits. Another country's code is kept, and input too short to
    // be a phone number gives an empty string.
    const Case cases[] = {{"+1 (646) 555-1234", "6465551234"}, {"646.555.1234", "6465551234"},
                          {"+44 20 7946 0958", "442079460958"}, {"12345", ""}, {"", ""}};
    for (const Case& c : cases) EXPECT_EQ(normalizedPhone(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zorvex::server
