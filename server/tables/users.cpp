/*
 * Finds and changes accounts inside the caller's transaction: lookups, row locks, session keys,
 * undo balances and the JSON record sent to the client. A key is stored only as its hash, so
 * lookups by key hash the given text first, and issueKey's return value is the one place the new
 * key itself leaves this code. Undos are held as a balance plus the part of it that was a gift,
 * and the functions that spend, return or grant them move both columns together.
 */
#include "server/tables/users.h"

#include <sodium.h>

#include <algorithm>

#include "server/tables/names.h"
#include "server/core/random.h"
#include "server/core/services.h"
#include "server/http/router.h"
#include "server/storage/storage.h"
#include "server/tables/player_cache.h"
#include "server/tables/scores.h"

namespace zorvex::server {
namespace {

// toUser reads these by position, so a column added or moved here must be matched there. The
// password hash leaves the database only as a yes or no.
constexpr const char* kUserColumns =
    "id, username, COALESCE(phone, ''), phone_verified, email, password_hash IS NOT NULL, undos, "
    "COALESCE(referral_code, ''), referrer, profile_image, version, created_ms, last_login_ms, games_played, "
    "review_prompt, granted_free_undos, suspended, name_chosen";

UserRow toUser(const SqlRow& r) {
    UserRow u;
    u.id = r.i64(0);
    u.username = r.text(1);
    u.phone = r.text(2);
    u.phoneVerified = r.i64(3) != 0;
    u.email = r.text(4);
    u.hasPassword = r.i64(5) != 0;
    u.undos = r.i64(6);
    u.referralCode = r.text(7);
    u.referrer = r.i64(8);
    u.profileImage = r.text(9);
    u.version = r.text(10);
    u.createdMs = r.i64(11);
    u.lastLoginMs = r.i64(12);
    u.gamesPlayed = r.i64(13);
    u.reviewPrompt = r.i64(14);
    u.grantedFreeUndos = r.i64(15);
    u.suspended = r.i64(16);
    u.nameChosen = r.i64(17) != 0;
    return u;
}

// The condition becomes part of the SQL text and must hold exactly one placeholder, which takes
// the value. The callers here pass fixed text.
std::optional<UserRow> findBy(StoreTx& tx, const std::string& where, const SqlValue& value) {
    auto row = tx.one(std::string("SELECT ") + kUserColumns + " FROM users WHERE " + where, {value});
    if (!row) return std::nullopt;
    return toUser(*row);
}

}  // namespace

// Capital hex digits are refused, so a key has a single spelling and therefore a single hash.
bool isWellFormedKey(std::string_view key) {
    if (key.size() != 32) return false;
    for (char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// An unkeyed BLAKE2b hash of 32 bytes, written as 64 hex digits plus the terminator. The same key
// gives the same text each time, which is what lets key_hash be searched by equality.
std::string keyHash(std::string_view key) {
    ensureSodium();
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(key.data()), key.size(), nullptr, 0);
    char hex[65];
    sodium_bin2hex(hex, sizeof hex, out, sizeof out);
    return hex;
}

std::string newUserKey() { return randomHex(16); }

std::string foldCase(std::string_view s) { return nameKey(s); }

std::optional<UserRow> findUserById(StoreTx& tx, std::int64_t id) { return findBy(tx, "id = ?", id); }

std::optional<UserRow> findUserByKey(StoreTx& tx, std::string_view key) {
    // A malformed key is answered without a query.
    if (!isWellFormedKey(key)) return std::nullopt;
    return findBy(tx, "key_hash = ?", keyHash(key));
}

std::optional<UserRow> findUserByPhone(StoreTx& tx, std::string_view phone) {
    return findBy(tx, "phone = ?", std::string(phone));
}

std::optional<UserRow> findUserByVerifiedPhone(StoreTx& tx, std::string_view phone) {
    return findBy(tx, "phone = ? AND phone_verified = 1", std::string(phone));
}

std::optional<UserRow> findUserByName(StoreTx& tx, std::string_view name) {
    return findBy(tx, "username_lc = ?", foldCase(name));
}

UserRow requireUser(StoreTx& tx, const Form& form, std::string_view field, std::string_view otherField) {
    // The second field counts only when the first is absent; a malformed key in the first is not
    // replaced by the second.
    std::optional<std::string> key = form.get(field);
    if (!key && !otherField.empty()) key = form.get(otherField);
    std::optional<UserRow> user;
    // In a write the player's row stays locked to the commit: a player's writes on several
    // servers at once (a replay, a cheat) run one after the other, each seeing the one before.
    if (key && isWellFormedKey(*key)) {
        // A read-only transaction cannot take row locks, so it reads the row plainly.
        user = tx.readOnly() ? findBy(tx, "key_hash = ?", keyHash(*key)) : findBy(tx, "key_hash = ? FOR UPDATE", keyHash(*key));
    }
    if (!user) {
        throw ApiError(ERROR_USER_NOT_SIGNED, "Your session has expired. Please sign in again.");
    }
    return *user;
}

// Unlike requireUser, this takes no lock and does not throw: a missing, malformed or unknown key
// gives 0, a value lockUsers drops from its list.
std::int64_t peekUserId(StoreTx& tx, const Form& form, std::string_view field, std::string_view otherField) {
    std::optional<std::string> key = form.get(field);
    if (!key && !otherField.empty()) key = form.get(otherField);
    if (!key || !isWellFormedKey(*key)) return 0;
    return tx.scalar("SELECT id FROM users WHERE key_hash = ?", {keyHash(*key)}, 0);
}

void lockUsers(StoreTx& tx, std::vector<std::int64_t> ids) {
    tx.needOwnTransaction();
    // Sorting first lets unique drop the duplicates: {7, 0, 3, 7} becomes {3, 7} once the zeros
    // are gone too.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ids.erase(std::remove(ids.begin(), ids.end(), 0), ids.end());
    if (ids.empty()) return;
    std::string sql = "SELECT id, COALESCE(key_hash, '') FROM users WHERE id IN (?";
    std::vector<SqlValue> params{ids.front()};
    for (std::size_t i = 1; i < ids.size(); ++i) {
        sql += ", ?";
        params.emplace_back(ids[i]);
    }
    sql += ")";
    std::vector<std::pair<std::uint64_t, std::int64_t>> order;  // (place, id): ties by id
    // This query only learns each user's place and locks nothing. Ids without a row drop out here.
    for (const auto& row : tx.query(sql, params)) order.emplace_back(writeOrderOfKeyHash(row.text(1)), row.i64(0));
    std::sort(order.begin(), order.end());
    // Locked one at a time in that order, so two transactions after the same users ask in the same
    // sequence and do not wait on each other in a circle. A single query over the whole list would
    // not promise an order.
    for (const auto& [place, id] : order) tx.query("SELECT id FROM users WHERE id = ? FOR UPDATE", {id});
}

std::uint64_t writeOrderOfKey(std::string_view key) {
    return isWellFormedKey(key) ? writeOrderOfKeyHash(keyHash(key)) : 0;
}

std::uint64_t writeOrderOfKeyHash(std::string_view keyHashHex) {
    // The hash's first 64 bits; 0 stays "none" (an account without a key, a malformed key).
    std::uint64_t place = 0;
    std::size_t digits = 0;
    // Sixteen digits of four bits fill the 64 bits exactly: "00000000000000ff" gives 255. Shorter
    // text, or a character other than a lowercase hex digit, gives 0.
    for (char c : keyHashHex.substr(0, 16)) {
        const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (v < 0) return 0;
        place = place << 4 | static_cast<std::uint64_t>(v);
        ++digits;
    }
    if (digits < 16) return 0;
    // A hash that really begins with 64 zero bits moves to 1, so it is not taken for "none".
    // Sharing that place is harmless in lockUsers, where the id breaks ties.
    return place == 0 ? 1 : place;
}

bool tryLockUser(StoreTx& tx, std::int64_t id) {
    // Does not wait: false means that another transaction holds the row or that there is no such
    // user.
    return tx.one("SELECT id FROM users WHERE id = ? FOR UPDATE SKIP LOCKED", {id}).has_value();
}

std::string issueKey(StoreTx& tx, std::int64_t userId, std::int64_t nowMs, PlayerCache* players) {
    const std::string key = newUserKey();
    // Overwriting the hash ends the account's previous key, as each account has one.
    tx.exec("UPDATE users SET key_hash = ?, last_login_ms = ? WHERE id = ?", {keyHash(key), nowMs, userId});
    // Without this the old key would still be found in memory after the change. The pointer is
    // null where no cache is kept.
    if (players) players->forgetPlayer(tx, userId);
    return key;
}

std::string newGeneratedName(StoreTx& tx) {
    for (;;) {
        std::string name = "Player" + randomDigits(8);
        // Compared in folded form, as username_lc is searched elsewhere. The check reserves
        // nothing; the name is taken once the caller stores it.
        if (!tx.one("SELECT 1 FROM users WHERE username_lc = ?", {foldCase(name)})) return name;
    }
}

std::string newReferralCode(StoreTx& tx) {
    for (;;) {
        std::string code = randomCode(6);
        if (!tx.one("SELECT 1 FROM users WHERE referral_code = ?", {code})) return code;
    }
}

std::int64_t grantPhoneGift(StoreTx& tx, std::int64_t userId, std::string_view phone, int startUndos, std::int64_t nowMs) {
    // A missing user reads as already served through the default of 1. This comes before the
    // insert, so an account that had its gift does not use up another phone number.
    if (tx.scalar("SELECT gift_given FROM users WHERE id = ?", {userId}, 1) != 0) return 0;
    // The insert changes one row only for a number not seen before; a number that already brought
    // a gift, on whatever account, changes none and ends here.
    if (tx.exec("INSERT OR IGNORE INTO phone_gifts (phone, given_ms) VALUES (?, ?)", {std::string(phone), nowMs}) != 1) return 0;
    const auto gift = static_cast<std::int64_t>(startUndos);
    tx.exec("UPDATE users SET undos = undos + ?, gift_undos = gift_undos + ?, gift_given = 1 WHERE id = ?", {gift, gift, userId});
    return gift;
}

std::int64_t movableUndos(StoreTx& tx, std::int64_t userId) {
    // With 12 undos of which 10 were a gift, 2 can move; a balance below the gift part gives 0.
    return tx.scalar("SELECT MAX(0, undos - gift_undos) FROM users WHERE id = ?", {userId}, 0);
}

std::optional<std::int64_t> takeUndos(StoreTx& tx, std::int64_t userId, std::int64_t amount) {
    // Locked to the commit: a spend on another server waits, then sees this one's balance.
    auto row = tx.one("SELECT undos, gift_undos FROM users WHERE id = ? FOR UPDATE", {userId});
    if (!row || row->i64(0) < amount) return std::nullopt;
    // Gift undos are spent first: taking 5 with 3 gift undos left lowers the balance by 5 and the
    // gift part by 3, and returns 3. The caller needs that number to give the undos back through
    // returnUndos with the same split.
    const std::int64_t giftPart = std::min(amount, std::max<std::int64_t>(0, row->i64(1)));
    tx.exec("UPDATE users SET undos = undos - ?, gift_undos = gift_undos - ? WHERE id = ?", {amount, giftPart, userId});
    return giftPart;
}

void returnUndos(StoreTx& tx, std::int64_t userId, std::int64_t amount, std::int64_t giftPart) {
    tx.exec("UPDATE users SET undos = undos + ?, gift_undos = gift_undos + ? WHERE id = ?", {amount, giftPart, userId});
}

json userRecord(const Services& services, const Router& router, StoreTx& tx, const UserRow& u) {
    const std::int64_t now = services.clock.nowMs();
    // The day comes from the calendar, not from the UTC date, and must be the same text that
    // day_scores is keyed by.
    const std::string today = services.calendar.dayOf(now);
    const DayStanding standing = dayStanding(tx, services.rankings, today, u.id);
    const LifetimeStats life = lifetimeStats(tx, u.id);
    auto str = [](std::int64_t n) { return std::to_string(n); };

    json r = json::_object();
    r._set("id", u.id);
    // Until the player has chosen a name, the phone number stands in for it.
    r._set("username", u.nameChosen ? u.username : u.phone);
    r._set("profile_image", u.profileImage);
    r._set("undo_buttons", u.undos);
    r._set("todayScore", standing.total);
    r._set("email_address", u.email);
    r._set("phone_number", u.phone);
    r._set("phone_verified", u.phoneVerified ? "1" : "0");
    r._set("phone_confirmation_code", "");  // never sent: the code only travels to the phone
    const std::int64_t lastSent = tx.scalar("SELECT MAX(sent_ms) FROM code_sends WHERE phone = ?", {u.phone}, 0);
    r._set("phone_confirmation_sent", lastSent > 0 ? sqlUtc(lastSent) : "");
    r._set("creation_date", sqlUtc(u.createdMs));
    // Most counters go out as text through str, while id, undo_buttons and todayScore stay JSON
    // numbers. Keep each field's kind when changing this.
    r._set("games_played", str(u.gamesPlayed));
    r._set("challenges_played", "0");
    r._set("challenges_won", "0");
    r._set("referral_code", u.referralCode);
    r._set("top_score", str(life.bestPoints));
    r._set("last_login_date", u.lastLoginMs > 0 ? sqlUtc(u.lastLoginMs) : "");
    // Fields with no value here are sent empty, so the record has the same keys for each user.
    for (const char* blank : {"paypal_email_address", "first_name", "last_name", "address", "zip_postal_code", "state",
                              "country", "push_identifier", "prefer_check", "facebook_user_id", "password_reset",
                              "notification_level"}) {
        r._set(blank, "");
    }
    r._set("version", u.version);
    r._set("review_prompt", str(u.reviewPrompt));
    r._set("last_saturday_undo_grant", "");
    r._set("granted_free_undos", str(u.grantedFreeUndos));
    r._set("ip_address", "");
    r._set("suspended", str(u.suspended));

    json todayStats = json::_object();
    todayStats._set("score", standing.total);
    todayStats._set("date", today);
    // Stays 0 when the user has no score today.
    todayStats._set("rank", standing.rank);
    json stats = json::_object();
    stats._set("today", todayStats);
    r._set("stats", stats);

    json challenges = json::_object();
    challenges._set("active", json::_array());
    challenges._set("suggestions", json::_array());
    r._set("challenges", challenges);
    json connections = json::_object();
    connections._set("referrer", u.referrer);
    connections._set("friends", json::_array());
    connections._set("followers", json::_array());
    connections._set("following", json::_array());
    r._set("connections", connections);
    r._set("updates", "");

    json high = json::_object();
    // A time or id of 0 means no counted game yet and is sent as an empty string, while the score
    // is still sent as "0".
    high._set("last_move", life.bestGameMs > 0 ? sqlUtc(life.bestGameMs) : "");
    high._set("id", life.bestGameId > 0 ? str(life.bestGameId) : "");
    high._set("score", str(life.bestPoints));
    high._set("high_score_date", life.bestGameMs > 0 ? sqlUtc(life.bestGameMs) : "");
    r._set("high_score", high);
    json lifetime = json::_object();
    lifetime._set("score", str(life.totalPoints));
    lifetime._set("played", str(life.gamesEnded));
    r._set("lifetime", lifetime);
    r._set("player_high_score", str(life.bestPoints));  // the best game's points
    r._set("payment_method", "");
    r._set("win", pendingWinText(tx, u.id));

    // Run last, when the fields above are already set.
    for (const auto& fill : router.userRecordFillers()) fill(tx, u.id, r);
    return r;
}

}  // namespace zorvex::server
