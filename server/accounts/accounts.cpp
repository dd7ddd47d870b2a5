#include "server/accounts/accounts.h"

#include <sodium.h>

#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "platform/log.h"
#include "server/accounts/code_sender.h"
#include "server/accounts/hash_pool.h"
#include "server/accounts/login_throttle.h"
#include "server/core/ranking.h"
#include "server/accounts/social_login.h"
#include "server/core/random.h"
#include "server/core/services.h"
#include "server/http/router.h"
#include "server/storage/storage.h"
#include "server/tables/names.h"
#include "server/tables/scores.h"
#include "server/tables/users.h"

namespace zorvex::server {

namespace {

constexpr std::int64_t kHourMs = 3600 * 1000;

struct Limits {
    unsigned long long ops;
    std::size_t mem;
};

Limits limitsFor(std::string_view name) {
    if (name == "min") return {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
    if (name == "moderate") return {crypto_pwhash_argon2id_OPSLIMIT_MODERATE, crypto_pwhash_argon2id_MEMLIMIT_MODERATE};
    if (name == "sensitive") return {crypto_pwhash_argon2id_OPSLIMIT_SENSITIVE, crypto_pwhash_argon2id_MEMLIMIT_SENSITIVE};
    return {crypto_pwhash_argon2id_OPSLIMIT_INTERACTIVE, crypto_pwhash_argon2id_MEMLIMIT_INTERACTIVE};
}

constexpr std::size_t kMinPassword = 7;  // the game's own sign-up form asks for 7 characters

// The name as stored; ApiError 1 when it cannot be a player's name.
std::string acceptableName(const std::string& raw) {
    NameCheck check = checkName(raw);
    if (!check.refusal.empty()) throw ApiError(ERROR_INVALID_PARAMS, check.refusal);
    return std::move(check.name);
}

// Every path that sets a password goes through this check.
void checkNewPassword(const std::string& password) {
    const auto length = codePoints(password);
    if (!length || password.size() > 256) throw ApiError(ERROR_INVALID_PARAMS, "The password is not valid.");
    if (*length < kMinPassword) throw ApiError(ERROR_INVALID_PARAMS, "The password must have at least 7 characters.");
}

// How the pre-Unicode key of a name was made (ASCII letters lowered): accounts whose names
// collided once every name was case-folded keep that key, and sign in by their exact name.
std::string legacyNameKey(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

LoginThrottleSettings throttleSettings(const ServerConfig& c) {
    LoginThrottleSettings t;
    t.freeFailures = c.loginFreeFailures;
    t.firstDelayMs = c.loginDelayMs;
    t.maxDelayMs = static_cast<std::int64_t>(c.loginMaxDelaySeconds) * 1000;
    t.nameLockFailures = c.loginLockFailures;
    t.addressLockFailures = c.loginAddressLockFailures;
    t.lockMs = static_cast<std::int64_t>(c.loginLockSeconds) * 1000;
    return t;
}

bool isPhone(const std::string& phone) {
    if (phone.size() != 10) return false;
    for (char c : phone) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string requirePhone(const Form& form) {
    const std::string phone = form.text("phone_number", 64);
    if (!isPhone(phone)) throw ApiError(ERROR_INVALID_PARAMS, "This is not a valid phone number.");
    return phone;
}

// Confirmation codes are stored as a keyed hash, never in the clear.
class CodeHasher {
public:
    explicit CodeHasher(Storage& storage) {
        // Servers starting together on one database: the first key stored is every server's.
        storage.write([&](StoreTx& tx) {
            tx.exec("INSERT OR IGNORE INTO meta (key, value) VALUES ('code_key', ?)", {randomHex(32)});
            key_ = tx.one("SELECT value FROM meta WHERE key = 'code_key'")->text(0);
        });
    }
    std::string hash(const std::string& phone, const std::string& code) const {
        unsigned char out[32];
        const std::string msg = phone + ":" + code;
        crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(msg.data()), msg.size(),
                           reinterpret_cast<const unsigned char*>(key_.data()), key_.size());
        return std::string(reinterpret_cast<const char*>(out), sizeof out);
    }

private:
    std::string key_;
};

class Accounts {
public:
    Accounts(Router& router, Services& s)
        : router_(router), s_(s), codes_(s.storage), throttle_(throttleSettings(s.config)),
          hashing_(s.config.hashThreads, s.config.hashQueue) {
        upgradeNames();
    }

    Answer signup(const ActionRequest& r) {
        if (r.form.has("phone_number")) return phoneSignup(r.form);
        try {
            return Answer::text(nameSignup(r.form));
        } catch (const ApiError& e) {
            return errorAnswer(AnswerStyle::Text, e.code, e.what());
        }
    }

    Answer phoneSignup(const Form& form) {
        const std::string phone = requirePhone(form);
        const std::string version = form.optionalText("version", 32).value_or("");
        const auto referrer = form.optionalText("referrer", 32);
        std::string key;
        s_.storage.write([&](StoreTx& tx) {
            // Only a verified phone is taken. A claim nobody confirmed (a sign-up that never
            // entered its code) gives way; a user name never decides anything about phones.
            if (findUserByVerifiedPhone(tx, phone)) {
                throw ApiError(ERROR_INVALID_PARAMS, "This phone number is already registered.");
            }
            tx.exec("UPDATE users SET phone = NULL WHERE phone = ? AND phone_verified = 0", {phone});
            std::int64_t referrerId = 0;
            if (referrer && !referrer->empty()) {
                referrerId = tx.scalar("SELECT id FROM users WHERE referral_code = ?", {foldUpper(*referrer)}, 0);
            }
            const std::int64_t now = s_.clock.nowMs();
            // Shown under a generated name until the owner chooses one; the starting undos come
            // with the number's confirmation (grantPhoneGift).
            const std::string shown = newGeneratedName(tx);
            tx.exec("INSERT INTO users (username, username_lc, name_chosen, phone, phone_verified, undos, gift_given, "
                    "referral_code, referrer, version, created_ms, last_login_ms) VALUES (?, ?, 0, ?, 0, 0, 0, ?, ?, ?, ?, ?)",
                    {shown, foldCase(shown), phone, newReferralCode(tx), referrerId, version, now, now});
            key = issueKey(tx, tx.lastInsertId(), now, s_.players);
        });
        Log::log("accounts: phone sign-up");
        json f = json::_object();
        f._set("user_key", key);
        return Answer::success(f);
    }

    std::string nameSignup(const Form& form) {
        const std::string name = acceptableName(form.text("username", 256));
        const std::string password = form.get("password").value_or("");
        const std::string confirm = form.get("password_confirm").value_or(password);
        const std::string email = form.optionalText("email_address", 254).value_or("");
        const std::string version = form.optionalText("version", 32).value_or("");
        checkNewPassword(password);
        if (password != confirm) throw ApiError(ERROR_INVALID_PARAMS, "The passwords do not match.");
        // Slow on purpose: hash outside the write transaction.
        const std::string hash = hashing_.run([&] { return hashPassword(password, s_.config.passwordHash); });
        std::string key;
        s_.storage.write([&](StoreTx& tx) {
            if (findUserByName(tx, name)) throw ApiError(ERROR_INVALID_PARAMS, "That username is already taken.");
            const std::int64_t now = s_.clock.nowMs();
            const auto gift = static_cast<std::int64_t>(s_.config.startUndos);
            tx.exec("INSERT INTO users (username, username_lc, email, password_hash, undos, gift_undos, referral_code, "
                    "version, created_ms, last_login_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {name, foldCase(name), email, hash, gift, gift, newReferralCode(tx), version, now, now});
            key = issueKey(tx, tx.lastInsertId(), now, s_.players);
        });
        Log::log("accounts: user-name sign-up");
        return key;
    }

    // Forgets failed sign-ins whose lock-out window has passed.
    void sweepSignInCounts() {
        s_.storage.write([&](StoreTx& tx) { throttle_.sweep(tx, s_.clock.nowMs()); });
    }

    Answer login(const ActionRequest& r) {
        const std::string name = r.form.text("username", 256);
        const std::string password = r.form.get("password").value_or("");
        const std::string key = foldCase(name);
        // A sign-in carries no user key: its writes sort in a batch by its name instead.
        const WriteOrder order("name:" + key);
        // A flood that fills the hash threads is told "busy" before its attempt costs a write.
        hashing_.checkRoom();
        std::int64_t waitMs = 0;
        s_.storage.write([&](StoreTx& tx) { waitMs = throttle_.begin(tx, key, std::string(r.peer), s_.clock.nowMs()); });
        if (waitMs > 0) {
            Log::log("accounts: sign-in throttled");
            const std::int64_t minutes = (waitMs + 59'999) / 60'000;
            return Answer::text("invalid: too many failed sign-ins. Please try again in " + std::to_string(minutes) +
                                (minutes == 1 ? " minute." : " minutes."));
        }
        std::optional<std::pair<std::int64_t, std::string>> account;
        s_.storage.read([&](StoreTx& tx) {
            // The name's key, or an account that kept its old key (the exact name wins).
            const std::string exact = checkName(name).name;
            for (const auto& row : tx.query("SELECT id, password_hash, username FROM users WHERE username_lc IN (?, ?) "
                                            "AND password_hash IS NOT NULL",
                                            {key, legacyNameKey(name)})) {
                if (!account || row.text(2) == exact) account.emplace(row.i64(0), row.text(1));
            }
        });
        // An unknown name costs the same work as a wrong password.
        bool ok = false;
        const std::string& hash = account ? account->second : dummyHash();
        ok = hashing_.run([&] { return verifyPassword(hash, password); }) && account;
        if (!ok || password.empty()) {
            Log::log("accounts: sign-in refused");
            return Answer::text("invalid username or password");
        }
        std::string userKey;
        s_.storage.write([&](StoreTx& tx) {
            throttle_.succeeded(tx, key, std::string(r.peer));
            userKey = issueKey(tx, account->first, s_.clock.nowMs(), s_.players);
        });
        Log::log("accounts: signed in by user name");
        return Answer::text(userKey);
    }

    // "confirm_phone". Without a code: sends one. With a key the code is for the signed-in account
    // (adding or changing its phone); without one, for the account that holds the phone (signing
    // in on this device). With a code: a matching code for that same account attaches the phone
    // to it, verified. Nothing is attached without its code.
    Answer confirmPhone(const ActionRequest& r) {
        const std::string phone = requirePhone(r.form);
        const auto code = r.form.optionalText("confirmation_code", 32);
        const bool withKey = r.form.has("userkey") || r.form.has("user_key");
        const std::int64_t now = s_.clock.nowMs();
        std::optional<ApiError> refusal;
        std::string answerKey;
        bool sendCode = false;
        std::string newCode;
        // Without a key this signs in: its writes sort in a batch by the phone instead.
        std::optional<WriteOrder> order;
        if (!withKey) order.emplace("phone:" + phone);
        s_.storage.write([&](StoreTx& tx) {
            std::optional<UserRow> keyUser;
            if (withKey) keyUser = requireUser(tx, r.form, "userkey", "user_key");
            const std::optional<UserRow> target = keyUser ? keyUser : signInAccount(tx, phone);
            if (!target) throw ApiError(ERROR_USER_NOT_FOUND, "This phone number is not registered.");
            if (auto owner = findUserByVerifiedPhone(tx, phone); owner && owner->id != target->id) {
                throw ApiError(ERROR_INVALID_PARAMS, "This phone number is registered to another account.");
            }
            if (!code) {
                const std::int64_t sent =
                    tx.scalar("SELECT COUNT(*) FROM code_sends WHERE phone = ? AND sent_ms > ?", {phone, now - kHourMs});
                if (sent >= s_.config.codesPerHour) {
                    throw ApiError(ERROR_INVALID_USE, "Too many codes were requested for this phone number. Please try again later.");
                }
                newCode = randomDigits(6);
                tx.exec("INSERT INTO phone_codes (phone, code_hash, expires_ms, attempts, user_id) VALUES (?, ?, ?, 0, ?) "
                        "ON CONFLICT (phone) DO UPDATE SET code_hash = excluded.code_hash, expires_ms = excluded.expires_ms, "
                        "attempts = 0, user_id = excluded.user_id",
                        {phone, codes_.hash(phone, newCode), now + static_cast<std::int64_t>(s_.config.codeTtlSeconds) * 1000,
                         target->id});
                tx.exec("INSERT INTO code_sends (phone, sent_ms) VALUES (?, ?)", {phone, now});
                tx.exec("DELETE FROM code_sends WHERE sent_ms < ?", {now - 24 * kHourMs});
                sendCode = true;
                return;
            }
            auto stored = tx.one("SELECT code_hash, expires_ms, attempts, user_id FROM phone_codes WHERE phone = ?", {phone});
            if (!stored || stored->i64(1) <= now) {
                tx.exec("DELETE FROM phone_codes WHERE phone = ?", {phone});
                refusal.emplace(ERROR_INVALID_PARAMS, "The confirmation code has expired. Please request a new one.");
                return;
            }
            const std::string expected = stored->text(0);
            const std::string given = codes_.hash(phone, *code);
            const bool matches = expected.size() == given.size() &&
                                 sodium_memcmp(expected.data(), given.data(), given.size()) == 0;
            // A code sent for one account never attaches the phone to another.
            if (!matches || stored->i64(3) != target->id) {
                const std::int64_t attempts = stored->i64(2) + 1;
                if (attempts >= s_.config.codeAttempts) {
                    tx.exec("DELETE FROM phone_codes WHERE phone = ?", {phone});
                } else {
                    tx.exec("UPDATE phone_codes SET attempts = ? WHERE phone = ?", {attempts, phone});
                }
                refusal.emplace(ERROR_INVALID_PARAMS, "The confirmation code is not correct.");
                return;
            }
            tx.exec("DELETE FROM phone_codes WHERE phone = ?", {phone});
            // Whoever held the number without confirming it gives it up to the one who did.
            tx.exec("UPDATE users SET phone = NULL WHERE phone = ? AND id <> ?", {phone, target->id});
            tx.exec("UPDATE users SET phone = ?, phone_verified = 1 WHERE id = ?", {phone, target->id});
            grantPhoneGift(tx, target->id, phone, s_.config.startUndos, now);
            if (keyUser) {
                answerKey = *r.form.get(r.form.has("userkey") ? "userkey" : "user_key");
                tx.exec("UPDATE users SET last_login_ms = ? WHERE id = ?", {now, target->id});
            } else {
                answerKey = issueKey(tx, target->id, now, s_.players);  // a sign-in on this device replaces the old key
            }
        });
        if (refusal) {
            Log::log("accounts: confirmation code refused");
            throw *refusal;
        }
        if (sendCode) {
            s_.codes.send(phone, newCode);
            return Answer::success();
        }
        Log::log("accounts: phone confirmed");
        json f = json::_object();
        f._set("user_key", answerKey);
        return Answer::success(f);
    }

    Answer updateUsername(const ActionRequest& r) {
        s_.storage.write([&](StoreTx& tx) {
            const UserRow u = requireUser(tx, r.form);
            const std::string name = acceptableName(r.form.text("username", 256));
            auto other = findUserByName(tx, name);
            if (other && other->id != u.id) throw ApiError(ERROR_INVALID_PARAMS, "That username is already taken.");
            tx.exec("UPDATE users SET username = ?, username_lc = ?, name_chosen = 1 WHERE id = ?",
                    {name, foldCase(name), u.id});
        });
        return Answer::success();
    }

    Answer mergeAccounts(const ActionRequest& r) {
        s_.storage.write([&](StoreTx& tx) {
            // Both accounts' rows first, in the one order every server keeps.
            lockUsers(tx, {peekUserId(tx, r.form, "old_userkey"), peekUserId(tx, r.form, "new_userkey")});
            const UserRow from = requireUser(tx, r.form, "old_userkey");
            const UserRow into = requireUser(tx, r.form, "new_userkey");
            if (from.id == into.id) return;
            // The phone account's phone, games, day totals, wins and the undos it bought or won
            // (not its starting gift) move to the user-name account; the phone account is removed.
            tx.exec("UPDATE users SET granted_free_undos = granted_free_undos + ?, games_played = games_played + ? "
                    "WHERE id = ?",
                    {from.grantedFreeUndos, from.gamesPlayed, into.id});
            tx.exec("UPDATE games SET user_id = ? WHERE user_id = ?", {into.id, from.id});
            tx.exec("INSERT INTO day_scores (day, user_id, total, updated_ms, last_game) "
                    "SELECT day, ?, total, updated_ms, last_game FROM day_scores WHERE user_id = ? AND true "
                    "ON CONFLICT (day, user_id) DO UPDATE SET total = total + excluded.total, "
                    "updated_ms = MAX(updated_ms, excluded.updated_ms), last_game = MAX(last_game, excluded.last_game)",
                    {into.id, from.id});
            tx.exec("DELETE FROM day_scores WHERE user_id = ?", {from.id});
            // The boards in memory cannot follow a merge: built again from the database.
            if (DayRankings* rankings = s_.rankings) {
                rankings->clear();
                tx.onRollback([rankings] { rankings->clear(); });
            }
            tx.exec("UPDATE winners SET user_id = ? WHERE user_id = ?", {into.id, from.id});
            tx.exec("UPDATE users SET referrer = ? WHERE referrer = ?", {into.id, from.id});
            for (const auto& move : s_.accountMerges) move(tx, from.id, into.id);
            // After the modules' moves, which give back the wagers the two held against each other.
            tx.exec("UPDATE users SET undos = undos + ? WHERE id = ?", {movableUndos(tx, from.id), into.id});
            tx.exec("DELETE FROM users WHERE id = ?", {from.id});
            if (!from.phone.empty() && into.phone.empty()) {
                tx.exec("UPDATE users SET phone = ?, phone_verified = ? WHERE id = ?",
                        {from.phone, static_cast<std::int64_t>(from.phoneVerified ? 1 : 0), into.id});
            }
        });
        Log::log("accounts: accounts merged");
        return Answer::success();
    }

    Answer userinfo(const ActionRequest& r) {
        json record;
        router_.prepareUserRecord();
        s_.storage.read([&](StoreTx& tx) {
            const UserRow u = requireUser(tx, r.form);
            record = userRecord(s_, router_, tx, u);
        });
        return Answer::ofJson(record);
    }

    Answer review(const ActionRequest& r) {
        s_.storage.write([&](StoreTx& tx) {
            const UserRow u = requireUser(tx, r.form, "userkey", "user_key");
            const std::int64_t rating = r.form.integer("rating", 0, 5);
            tx.exec("UPDATE users SET rating = ?, review_prompt = 1 WHERE id = ?", {rating, u.id});
        });
        return Answer::success();
    }

    Answer checkHighScore(const ActionRequest& r) {
        std::string answer = "false";
        s_.storage.read([&](StoreTx& tx) {
            const UserRow u = requireUser(tx, r.form);
            const std::string today = s_.calendar.dayOf(s_.clock.nowMs());
            auto leader = dayLeader(tx, today);
            if (leader && leader->userId == u.id && leader->score > 0) answer = "high_score:" + std::to_string(leader->score);
        });
        return Answer::text(answer);
    }

private:
    // The account a phone signs in to by its code alone: the one that verified it, or a phone
    // sign-up that has not confirmed it yet (nobody can reach that account any other way). An
    // account with a password that holds the number unconfirmed is not signed in to by it: the
    // number could have been merged in by anyone who ever held that sign-up's key.
    static std::optional<UserRow> signInAccount(StoreTx& tx, const std::string& phone) {
        auto holder = findUserByPhone(tx, phone);
        if (holder && !holder->phoneVerified && holder->hasPassword) return std::nullopt;
        return holder;
    }

    // Stored names from before names compared over all of Unicode: phone sign-ups still shown
    // under their phone number get a generated name, and every key is made again by Unicode
    // case folding (an account whose new key another already has keeps its old one). Runs once.
    void upgradeNames() {
        s_.storage.write([&](StoreTx& tx) {
            if (tx.one("SELECT 1 FROM meta WHERE key = 'accounts.names' AND value = '2'")) return;
            std::int64_t renamed = 0, kept = 0;
            for (const auto& row : tx.query("SELECT id FROM users WHERE name_chosen = 0 AND username = phone")) {
                const std::string shown = newGeneratedName(tx);
                tx.exec("UPDATE users SET username = ?, username_lc = ? WHERE id = ?", {shown, foldCase(shown), row.i64(0)});
                ++renamed;
            }
            for (const auto& row : tx.query("SELECT id, username, username_lc FROM users ORDER BY id")) {
                const std::string key = foldCase(row.text(1));
                if (key == row.text(2)) continue;
                if (tx.one("SELECT 1 FROM users WHERE username_lc = ?", {key})) {
                    ++kept;
                    continue;
                }
                tx.exec("UPDATE users SET username_lc = ? WHERE id = ?", {key, row.i64(0)});
            }
            tx.exec("INSERT INTO meta (key, value) VALUES ('accounts.names', '2') "
                    "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
            if (renamed > 0) Log::log("accounts: " + std::to_string(renamed) + " phone sign-ups given a shown name");
            if (kept > 0) Log::warning("accounts: " + std::to_string(kept) + " names keep their old key (another has the new one)");
        });
    }

    static std::string foldUpper(std::string s) {
        for (char& c : s) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return s;
    }
    const std::string& dummyHash() {
        std::call_once(dummyOnce_, [&] { dummy_ = hashing_.run([&] { return hashPassword("not a password", s_.config.passwordHash); }); });
        return dummy_;
    }

    Router& router_;
    Services& s_;
    CodeHasher codes_;
    LoginThrottle throttle_;
    std::once_flag dummyOnce_;
    std::string dummy_;
    HashPool hashing_;  // last: its threads stop first
};

}  // namespace

std::string hashPassword(std::string_view password, std::string_view limits) {
    ensureSodium();
    const Limits l = limitsFor(limits);
    char out[crypto_pwhash_argon2id_STRBYTES];
    if (crypto_pwhash_argon2id_str(out, password.data(), password.size(), l.ops, l.mem) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool verifyPassword(std::string_view hash, std::string_view password) {
    ensureSodium();
    const std::string h(hash);
    return crypto_pwhash_argon2id_str_verify(h.c_str(), password.data(), password.size()) == 0;
}

void registerAccountActions(Router& router, Services& services) {
    router.writeOrderOf([](std::string_view key) { return writeOrderOfKey(key); });
    auto accounts = std::make_shared<Accounts>(router, services);
    const std::string user = "actions/user.php";
    auto bind = [&](const char* name, AnswerStyle style, Answer (Accounts::*fn)(const ActionRequest&)) {
        router.action(user, name, style, [accounts, fn](const ActionRequest& r) { return ((*accounts).*fn)(r); });
    };
    bind("signup", AnswerStyle::Status, &Accounts::signup);
    bind("login", AnswerStyle::Text, &Accounts::login);
    bind("confirm_phone", AnswerStyle::Status, &Accounts::confirmPhone);
    bind("update_username", AnswerStyle::Status, &Accounts::updateUsername);
    bind("merge_accounts", AnswerStyle::Status, &Accounts::mergeAccounts);
    bind("userinfo", AnswerStyle::Envelope, &Accounts::userinfo);
    bind("review", AnswerStyle::Status, &Accounts::review);
    bind("check_high_score", AnswerStyle::Text, &Accounts::checkHighScore);
    services.periodicWork.push_back([accounts] { accounts->sweepSignInCounts(); });
    registerSocialLogin(router, services);
}

}  // namespace zorvex::server
