#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/log.h"
#include "server/core/random.h"
#include "server/core/services.h"
#include "server/http/router.h"
#include "server/social/portraits.h"
#include "server/social/profile_image.h"
#include "server/social/social.h"
#include "server/storage/storage.h"
#include "server/tables/ad_rewards.h"
#include "server/tables/scores.h"
#include "server/tables/users.h"

namespace zorvex::server {

std::string likeContaining(std::string_view term) {
    std::string out = "%";
    for (char c : term) {
        if (c == '%' || c == '_' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('%');
    return out;
}

std::string normalizedPhone(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    if (digits.size() == 11 && digits[0] == '1') digits.erase(0, 1);
    if (digits.size() < 7 || digits.size() > 15) return {};
    return digits;
}

namespace {

const std::string kUserScript = "actions/user.php";

}  // namespace

json publicUserRecord(StoreTx& tx, std::int64_t userId, const std::string& today) {
    json u = json::_object();
    auto r = tx.one(
        "SELECT u.id, u.username, u.profile_image, u.undos, COALESCE(d.total, 0), "
        "(SELECT COUNT(*) FROM challenges c WHERE (c.challenger_id = u.id OR c.opponent_id = u.id) AND c.status = 'FINISHED'), "
        "(SELECT COUNT(*) FROM challenges c WHERE c.winner_id = u.id AND c.status = 'FINISHED') "
        "FROM users u LEFT JOIN day_scores d ON d.user_id = u.id AND d.day = ? WHERE u.id = ?",
        {today, userId});
    if (!r) return u;
    u._set("id", r->i64(0));
    u._set("username", r->text(1));
    u._set("profile_image", r->text(2));
    u._set("undo_buttons", r->i64(3));
    u._set("todayScore", r->i64(4));
    u._set("challenges_played", r->text(5));
    u._set("challenges_won", r->text(6));
    return u;
}

void moveSocialRows(StoreTx& tx, std::int64_t from, std::int64_t into) {
    // Friends and follows: both directions; a pair between the two accounts disappears.
    tx.exec("INSERT OR IGNORE INTO friends (user_id, friend_id, created_ms) "
            "SELECT ?, friend_id, created_ms FROM friends WHERE user_id = ? AND friend_id <> ?",
            {into, from, into});
    tx.exec("INSERT OR IGNORE INTO friends (user_id, friend_id, created_ms) "
            "SELECT user_id, ?, created_ms FROM friends WHERE friend_id = ? AND user_id <> ?",
            {into, from, into});
    tx.exec("DELETE FROM friends WHERE user_id = ? OR friend_id = ?", {from, from});
    tx.exec("INSERT OR IGNORE INTO follows (follower_id, followed_id, created_ms) "
            "SELECT ?, followed_id, created_ms FROM follows WHERE follower_id = ? AND followed_id <> ?",
            {into, from, into});
    tx.exec("INSERT OR IGNORE INTO follows (follower_id, followed_id, created_ms) "
            "SELECT follower_id, ?, created_ms FROM follows WHERE followed_id = ? AND follower_id <> ?",
            {into, from, into});
    tx.exec("DELETE FROM follows WHERE follower_id = ? OR followed_id = ?", {from, from});
    tx.exec("UPDATE invited_phones SET sender_id = ? WHERE sender_id = ?", {into, from});
    // Video rewards of a day add up, so the daily limit still holds for the merged account.
    tx.exec("INSERT INTO ad_rewards (user_id, day, count) SELECT ?, day, count FROM ad_rewards WHERE user_id = ? AND true "
            "ON CONFLICT (user_id, day) DO UPDATE SET count = count + excluded.count",
            {into, from});
    tx.exec("DELETE FROM ad_rewards WHERE user_id = ?", {from});
    // A challenge between the two accounts would have one player on both sides: the wagers it
    // holds go back to the players who put them up (and, for `from`, on with what the merge
    // moves) and the challenge is dropped, its round games unlinked.
    for (const auto& row : tx.query("SELECT id, status, wager, challenger_id, challenger_gift, challenger_forfeit, "
                                    "opponent_id, opponent_gift, opponent_forfeit FROM challenges "
                                    "WHERE (challenger_id = ? AND opponent_id = ?) OR (challenger_id = ? AND opponent_id = ?)",
                                    {from, into, into, from})) {
        const std::int64_t id = row.i64(0);
        const std::string status = row.text(1);
        const std::int64_t wager = row.i64(2);
        if (status == "REQUESTED" || status == "ACTIVE") returnUndos(tx, row.i64(3), wager - row.i64(5), row.i64(4));
        if (status == "ACTIVE") returnUndos(tx, row.i64(6), wager - row.i64(8), row.i64(7));
        tx.exec("UPDATE games SET challenge_id = NULL WHERE challenge_id = ?", {id});
        tx.exec("DELETE FROM challenge_rounds WHERE challenge_id = ?", {id});
        tx.exec("DELETE FROM challenges WHERE id = ?", {id});
    }
    // What the merged-away account wagered of its starting gift is forfeit: a gift never moves.
    tx.exec("UPDATE challenges SET challenger_forfeit = challenger_forfeit + challenger_gift, challenger_gift = 0 "
            "WHERE challenger_id = ?",
            {from});
    tx.exec("UPDATE challenges SET opponent_forfeit = opponent_forfeit + opponent_gift, opponent_gift = 0 "
            "WHERE opponent_id = ?",
            {from});
    tx.exec("UPDATE challenges SET challenger_id = ? WHERE challenger_id = ?", {into, from});
    tx.exec("UPDATE challenges SET opponent_id = ? WHERE opponent_id = ?", {into, from});
    tx.exec("UPDATE challenges SET winner_id = ? WHERE winner_id = ?", {into, from});
    tx.exec("UPDATE challenge_rounds SET user_id = ? WHERE user_id = ? AND NOT EXISTS (SELECT 1 FROM challenge_rounds o "
            "WHERE o.challenge_id = challenge_rounds.challenge_id AND o.round = challenge_rounds.round AND o.user_id = ?)",
            {into, from, into});
    tx.exec("DELETE FROM challenge_rounds WHERE user_id = ?", {from});
    tx.exec("UPDATE purchases SET user_id = ? WHERE user_id = ?", {into, from});
    // The user-name account's own payment details win over the phone account's.
    tx.exec("UPDATE payment_details SET user_id = ? WHERE user_id = ? AND NOT EXISTS "
            "(SELECT 1 FROM payment_details o WHERE o.user_id = ?)",
            {into, from, into});
    tx.exec("DELETE FROM payment_details WHERE user_id = ?", {from});
    tx.exec("UPDATE win_claims SET user_id = ? WHERE user_id = ?", {into, from});
}

namespace {

class Social {
public:
    explicit Social(Services& s) : s_(s) {}

    std::string today() const { return s_.calendar.dayOf(s_.clock.nowMs()); }

    // "search": players whose names contain the term, at most 25, shortest names first.
    Answer search(const ActionRequest& r) {
        json list = json::_array();
        s_.storage.read([&](StoreTx& tx) {
            const UserRow me = requireUser(tx, r.form);
            const std::string term = foldCase(r.form.text("term", 64));
            if (term.empty()) return;
            const std::string day = today();
            for (const auto& row : tx.query("SELECT id FROM users WHERE username_lc LIKE ? ESCAPE '\\' AND id <> ? "
                                            "ORDER BY length(username_lc), username_lc LIMIT ?",
                                            {likeContaining(term), me.id, static_cast<std::int64_t>(kSearchLimit)})) {
                list._push(publicUserRecord(tx, row.i64(0), day));
            }
        });
        return Answer::ofJson(list);
    }

    // "add_friend": the owner of the referral code becomes a friend (both ways). Refused with a
    // reason: an unknown code, the player's own, a friend already made, and, after
    // kFriendCodeTries unknown codes within kFriendCodeWindowMs, every code until that window
    // has passed, so referral codes cannot be found by trying them one after another. The
    // unknown codes are counted in `login_failures` (under a subject of their own), so the count
    // holds across servers and the sign-in sweep forgets it once its window is over.
    static constexpr int kFriendCodeTries = 10;
    static constexpr std::int64_t kFriendCodeWindowMs = 15 * 60 * 1000;

    Answer addFriend(const ActionRequest& r) {
        json friendRow = json::_object();
        std::optional<ApiError> refused;
        s_.storage.write([&](StoreTx& tx) {
            refused.reset();
            std::string code = r.form.text("code", 32);
            for (char& c : code) {
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            }
            // Both players' rows first: two players adding each other at once write the two
            // friend rows in opposite orders.
            if (const auto ahead = tx.one("SELECT id FROM users WHERE referral_code = ?", {code})) {
                lockUsers(tx, {peekUserId(tx, r.form), ahead->i64(0)});
            }
            const UserRow me = requireUser(tx, r.form);
            const std::int64_t now = s_.clock.nowMs();
            const std::string subject = "friend_code:" + std::to_string(me.id);
            const std::int64_t windowStart = now - kFriendCodeWindowMs;
            if (tx.scalar("SELECT failures FROM login_failures WHERE subject = ? AND last_ms > ?", {subject, windowStart}, 0) >=
                kFriendCodeTries) {
                refused.emplace(ERROR_TRY_AGAIN, "Too many referral codes were tried.\nPlease try again later.");
                return;
            }
            auto other = tx.one("SELECT id, username FROM users WHERE referral_code = ?", {code});
            if (!other) {
                // Kept with the refusal: the answer is an error, but the count must stay.
                tx.exec("INSERT INTO login_failures (subject, failures, last_ms) VALUES (?, 1, ?) "
                        "ON CONFLICT (subject) DO UPDATE SET failures = CASE WHEN login_failures.last_ms <= ? THEN 1 "
                        "ELSE login_failures.failures + 1 END, last_ms = excluded.last_ms",
                        {subject, now, windowStart});
                refused.emplace(ERROR_USER_NOT_FOUND, "Invalid referral code.\nPlease check the code and try again.");
                return;
            }
            const std::int64_t friendId = other->i64(0);
            if (friendId == me.id) {
                refused.emplace(ERROR_INVALID_PARAMS, "That is your own referral code.\nShare it with your friends instead.");
                return;
            }
            if (tx.one("SELECT 1 FROM friends WHERE user_id = ? AND friend_id = ?", {me.id, friendId})) {
                refused.emplace(ERROR_INVALID_PARAMS, other->text(1) + " is already your friend.");
                return;
            }
            tx.exec("INSERT OR IGNORE INTO friends (user_id, friend_id, created_ms) VALUES (?, ?, ?)", {me.id, friendId, now});
            tx.exec("INSERT OR IGNORE INTO friends (user_id, friend_id, created_ms) VALUES (?, ?, ?)", {friendId, me.id, now});
            const json u = publicUserRecord(tx, friendId, today());
            friendRow._set("id", u.getNumber("id"));
            friendRow._set("username", u.getString("username"));
            friendRow._set("profile", u.getString("profile_image"));
            friendRow._set("score", u.getNumber("todayScore"));
        });
        if (refused) throw *refused;
        return Answer::data(friendRow);
    }

    Answer follow(const ActionRequest& r) { return setFollow(r, true); }
    Answer unfollow(const ActionRequest& r) { return setFollow(r, false); }

    // "send_contacts": one undo for every phone number nobody has sent before, at most
    // kContactUndosPerDay a game day. Answers the number of undos earned. The list is read
    // before the write, and only its first contactsPerRequest distinct numbers count, up to
    // contactsPerAccount recorded for the sender in all: a huge list neither holds the writer
    // nor adds rows without end.
    Answer sendContacts(const ActionRequest& r) {
        const std::string text = r.form.text("contacts", 1 << 20);
        json contacts;
        try {
            contacts = json::JSONParse(text);
        } catch (const JsonError&) {
            throw ApiError(ERROR_INVALID_PARAMS, "The contact list could not be read.");
        }
        if (contacts.type() != jsonType::_array) throw ApiError(ERROR_INVALID_PARAMS, "The contact list could not be read.");
        const auto perRequest = static_cast<std::size_t>(s_.config.contactsPerRequest);
        std::vector<std::string> phones;
        std::set<std::string> seen;
        for (std::size_t i = 0; i < contacts.length() && phones.size() < perRequest; ++i) {
            const json c = contacts.value(i);
            std::string phone = normalizedPhone(c.type() == jsonType::_object ? c.getString("phone") : "");
            if (!phone.empty() && seen.insert(phone).second) phones.push_back(std::move(phone));
        }
        std::int64_t earned = 0;
        s_.storage.write([&](StoreTx& tx) {
            const UserRow me = requireUser(tx, r.form);
            const std::string day = today();
            const std::int64_t now = s_.clock.nowMs();
            std::int64_t creditedToday = tx.scalar(
                "SELECT COALESCE(SUM(credited), 0) FROM invited_phones WHERE sender_id = ? AND day = ?", {me.id, day});
            std::int64_t room = s_.config.contactsPerAccount -
                                tx.scalar("SELECT COUNT(*) FROM invited_phones WHERE sender_id = ?", {me.id});
            for (const std::string& phone : phones) {
                if (room <= 0) break;
                const bool credit = creditedToday < kContactUndosPerDay;
                // Only a number nobody has sent before is recorded; the primary key decides.
                if (tx.exec("INSERT OR IGNORE INTO invited_phones (phone, sender_id, day, credited, sent_ms) "
                            "VALUES (?, ?, ?, ?, ?)",
                            {phone, me.id, day, static_cast<std::int64_t>(credit ? 1 : 0), now}) == 1) {
                    --room;
                    if (credit) {
                        ++creditedToday;
                        ++earned;
                    }
                }
            }
            if (earned > 0) tx.exec("UPDATE users SET undos = undos + ? WHERE id = ?", {earned, me.id});
        });
        Log::log("server: send_contacts earned " + std::to_string(earned));
        return Answer::text(std::to_string(earned));
    }

    // "rewarded_ad_complete": one undo per rewarded video watched, on the ad network's signed
    // reward callback, within the day's rewarded undos (server/tables/ad_rewards.h).
    Answer rewardedAdComplete(const ActionRequest& r) {
        std::int64_t balance = 0;
        s_.storage.write([&](StoreTx& tx) {
            const UserRow me = requireUser(tx, r.form);
            claimAdReward(tx, s_, r.form, me, 1);
            tx.exec("UPDATE users SET undos = undos + 1 WHERE id = ?", {me.id});
            balance = me.undos + 1;
        });
        json fields = json::_object();
        fields._set("undos", balance);
        return Answer::success(fields);
    }

    // "profile_image": decode, check, re-encode; stored under a name of our own choosing.
    Answer profileImage(const ActionRequest& r) {
        const auto image = r.form.get("image");
        // The key is checked before the picture is even decoded.
        std::int64_t userId = 0;
        s_.storage.read([&](StoreTx& tx) { userId = requireUser(tx, r.form, "userkey", "user_key").id; });
        if (!image) throw ApiError(ERROR_INVALID_PARAMS, "Missing field: image.");
        auto decoded = decodePortrait(*image);
        if (auto* refusal = std::get_if<PortraitRefusal>(&decoded)) throw ApiError(ERROR_INVALID_PARAMS, refusal->message);
        const Portrait& portrait = std::get<Portrait>(decoded);

        // In the database, so that every server of it serves the picture; the replaced one of
        // ours goes in the same transaction.
        const std::string name = randomHex(16) + ".png";
        const std::string address = s_.publicUrl + std::string(kPortraitFolder) + "/" + name;
        std::string previous;
        s_.storage.write([&](StoreTx& tx) {
            const UserRow me = requireUser(tx, r.form, "userkey", "user_key");
            previous = me.profileImage;
            storePortrait(tx, name, portrait.png, s_.clock.nowMs());
            tx.exec("UPDATE users SET profile_image = ? WHERE id = ?", {address, me.id});
            removeOwnPortrait(tx, previous);
        });
        removeOwnPortraitFile(s_, previous);
        Log::log("server: portrait stored, " + std::to_string(portrait.width) + "x" + std::to_string(portrait.height));
        json fields = json::_object();
        fields._set("message", address);
        return Answer::success(fields);
    }

    // The "connections" member of the user record: referrer, friends, followers, following.
    void fillConnections(StoreTx& tx, std::int64_t userId, json& record) const {
        const std::string day = today();
        json connections = json::_object();
        connections._set("referrer", tx.scalar("SELECT referrer FROM users WHERE id = ?", {userId}));
        json friends = json::_array();
        for (const auto& row :
             tx.query("SELECT u.id, COALESCE(d.total, 0), u.username, u.profile_image FROM friends f "
                      "JOIN users u ON u.id = f.friend_id LEFT JOIN day_scores d ON d.user_id = u.id AND d.day = ? "
                      "WHERE f.user_id = ? ORDER BY f.created_ms, u.id LIMIT 500",
                      {day, userId})) {
            json f = json::_array();
            f._push("");
            f._push(row.text(0));
            f._push(row.text(1));
            f._push(row.text(2));
            f._push(row.text(3));
            friends._push(f);
        }
        connections._set("friends", friends);
        json followers = json::_array();
        for (const auto& row : tx.query("SELECT follower_id FROM follows WHERE followed_id = ? ORDER BY created_ms LIMIT 500",
                                        {userId})) {
            followers._push(publicUserRecord(tx, row.i64(0), day));
        }
        connections._set("followers", followers);
        json following = json::_array();
        for (const auto& row : tx.query("SELECT followed_id FROM follows WHERE follower_id = ? ORDER BY created_ms LIMIT 500",
                                        {userId})) {
            following._push(publicUserRecord(tx, row.i64(0), day));
        }
        connections._set("following", following);
        record._set("connections", connections);
    }

    // Portrait addresses name this server's base address, which changes with the port in local
    // mode: point every stored address of one of our portrait files at the current one.
    void readdressPortraits() {
        const std::string marker = "/" + std::string(kPortraitFolder) + "/";
        const std::string base = s_.publicUrl + std::string(kPortraitFolder) + "/";
        s_.storage.write([&](StoreTx& tx) {
            for (const auto& row : tx.query("SELECT id, profile_image FROM users WHERE profile_image LIKE '%/portraits/%'")) {
                const std::string address = row.text(1);
                const auto at = address.rfind(marker);
                const std::string name = address.substr(at + marker.size());
                if (!isPortraitName(name) || address.compare(0, base.size(), base) == 0) continue;
                if (!portraitExists(tx, s_, name)) continue;
                tx.exec("UPDATE users SET profile_image = ? WHERE id = ?", {base + name, row.i64(0)});
            }
        });
    }

private:
    Answer setFollow(const ActionRequest& r, bool on) {
        s_.storage.write([&](StoreTx& tx) {
            const UserRow me = requireUser(tx, r.form);
            const std::int64_t other = r.form.integer("user_id", 1, INT64_MAX);
            if (other == me.id) throw ApiError(ERROR_INVALID_PARAMS, "You cannot follow yourself.");
            if (!tx.one("SELECT 1 FROM users WHERE id = ?", {other})) throw ApiError(ERROR_USER_NOT_FOUND, "User not found.");
            if (on) {
                tx.exec("INSERT OR IGNORE INTO follows (follower_id, followed_id, created_ms) VALUES (?, ?, ?)",
                        {me.id, other, s_.clock.nowMs()});
            } else {
                tx.exec("DELETE FROM follows WHERE follower_id = ? AND followed_id = ?", {me.id, other});
            }
        });
        return Answer::success();
    }

    Services& s_;
};

}  // namespace

void registerSocialActions(Router& router, Services& services) {
    auto social = std::make_shared<Social>(services);
    social->readdressPortraits();
    registerPortraitPage(router, services);
    auto bind = [&](const char* name, AnswerStyle style, Answer (Social::*fn)(const ActionRequest&)) {
        router.action(kUserScript, name, style, [social, fn](const ActionRequest& r) { return ((*social).*fn)(r); });
    };
    bind("search", AnswerStyle::Envelope, &Social::search);
    bind("add_friend", AnswerStyle::Envelope, &Social::addFriend);
    bind("follow", AnswerStyle::Status, &Social::follow);
    bind("unfollow", AnswerStyle::Status, &Social::unfollow);
    bind("send_contacts", AnswerStyle::Text, &Social::sendContacts);
    bind("rewarded_ad_complete", AnswerStyle::Status, &Social::rewardedAdComplete);
    bind("profile_image", AnswerStyle::Status, &Social::profileImage);
    router.userRecordFiller(
        [social](StoreTx& tx, std::int64_t userId, json& record) { social->fillConnections(tx, userId, record); });
    services.accountMerges.push_back(&moveSocialRows);
}

}  // namespace zorvex::server
