#include "server/accounts/accounts.h"

#include <sodium.h>

#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <stdexcept>

#include "platform/log.h"
#include "server/accounts/code_sender.h"
#include "server/core/random.h"
#include "server/core/services.h"
#include "server/http/router.h"
#include "server/storage/storage.h"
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

// Counts code points; refuses control characters and malformed UTF-8 by returning -1.
int nameLength(std::string_view s) {
    int n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return -1;
        if (c < 0x20 || c == 0x7f) return -1;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return -1;
        }
        i += len;
        ++n;
    }
    return n;
}

void checkUsername(const std::string& name) {
    const int len = nameLength(name);
    if (len < 0) throw ApiError(ERROR_INVALID_PARAMS, "The username contains characters that are not allowed.");
    if (len < 3 || len > 20) throw ApiError(ERROR_INVALID_PARAMS, "The username must be 3 to 20 characters long.");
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
        storage.write([&](StoreTx& tx) {
            auto row = tx.one("SELECT value FROM meta WHERE key = 'code_key'");
            if (row) {
                key_ = row->text(0);
            } else {
                key_ = randomHex(32);
                tx.exec("INSERT INTO meta (key, value) VALUES ('code_key', ?)", {key_});
            }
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
    Accounts(Router& router, Services& s) : router_(router), s_(s), codes_(s.storage) {}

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
            if (findUserByPhone(tx, phone) || findUserByName(tx, phone)) {
                throw ApiError(ERROR_INVALID_PARAMS, "This phone number is already registered.");
            }
            std::int64_t referrerId = 0;
            if (referrer && !referrer->empty()) {
                referrerId = tx.scalar("SELECT id FROM users WHERE referral_code = ?", {foldUpper(*referrer)}, 0);
            }
            const std::int64_t now = s_.clock.nowMs();
            tx.exec("INSERT INTO users (username, username_lc, phone, phone_verified, undos, referral_code, referrer, "
                    "version, created_ms, last_login_ms) VALUES (?, ?, ?, 0, ?, ?, ?, ?, ?, ?)",
                    {phone, phone, phone, static_cast<std::int64_t>(s_.config.startUndos), newReferralCode(tx),
                     referrerId, version, now, now});
            key = issueKey(tx, tx.lastInsertId(), now);
        });
        Log::log("accounts: phone sign-up");
        json f = json::_object();
        f._set("user_key", key);
        return Answer::success(f);
    }

    std::string nameSignup(const Form& form) {
        const std::string name = form.text("username", 256);
        checkUsername(name);
        const std::string password = form.get("password").value_or("");
        const std::string confirm = form.get("password_confirm").value_or(password);
        const std::string email = form.optionalText("email_address", 254).value_or("");
        const std::string version = form.optionalText("version", 32).value_or("");
        if (password.empty() || password.size() > 256) throw ApiError(ERROR_INVALID_PARAMS, "The password is not valid.");
        if (password != confirm) throw ApiError(ERROR_INVALID_PARAMS, "The passwords do not match.");
        // Slow on purpose: hash outside the write transaction.
        const std::string hash = hashPassword(password, s_.config.passwordHash);
        std::string key;
        s_.storage.write([&](StoreTx& tx) {
            if (findUserByName(tx, name)) throw ApiError(ERROR_INVALID_PARAMS, "That username is already taken.");
            const std::int64_t now = s_.clock.nowMs();
            tx.exec("INSERT INTO users (username, username_lc, email, password_hash, undos, referral_code, version, "
                    "created_ms, last_login_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                    {name, foldCase(name), email, hash, static_cast<std::int64_t>(s_.config.startUndos),
                     newReferralCode(tx), version, now, now});
            key = issueKey(tx, tx.lastInsertId(), now);
        });
        Log::log("accounts: user-name sign-up");
        return key;
    }

    Answer login(const ActionRequest& r) {
        const std::string name = r.form.text("username", 256);
        const std::string password = r.form.get("password").value_or("");
        std::optional<std::pair<std::int64_t, std::string>> account;
        s_.storage.read([&](StoreTx& tx) {
            auto row = tx.one("SELECT id, password_hash FROM users WHERE username_lc = ? AND password_hash IS NOT NULL",
                              {foldCase(name)});
            if (row) account.emplace(row->i64(0), row->text(1));
        });
        // An unknown name costs the same work as a wrong password.
        bool ok = false;
        if (account) {
            ok = verifyPassword(account->second, password);
        } else {
            verifyPassword(dummyHash(), password);
        }
        if (!ok || password.empty()) {
            Log::log("accounts: sign-in refused");
            return Answer::text("invalid username or password");
        }
        std::string key;
        s_.storage.write([&](StoreTx& tx) { key = issueKey(tx, account->first, s_.clock.nowMs()); });
        Log::log("accounts: signed in by user name");
        return Answer::text(key);
    }

    Answer confirmPhone(const ActionRequest& r) {
        const std::string phone = requirePhone(r.form);
        const auto code = r.form.optionalText("confirmation_code", 32);
        const bool withKey = r.form.has("userkey") || r.form.has("user_key");
        const std::int64_t now = s_.clock.nowMs();
        std::optional<ApiError> refusal;
        std::string answerKey;
        bool sendCode = false;
        std::string newCode;
        s_.storage.write([&](StoreTx& tx) {
            std::optional<UserRow> keyUser;
            if (withKey) keyUser = requireUser(tx, r.form, "userkey", "user_key");
            std::optional<UserRow> owner = findUserByPhone(tx, phone);
            if (keyUser && owner && owner->id != keyUser->id) {
                throw ApiError(ERROR_INVALID_PARAMS, "This phone number is registered to another account.");
            }
            if (!code) {
                if (!owner && !keyUser) throw ApiError(ERROR_USER_NOT_FOUND, "This phone number is not registered.");
                if (!owner) {
                    // A signed-in player adds (or changes to) a phone number nobody has.
                    tx.exec("UPDATE users SET phone = ?, phone_verified = 0 WHERE id = ?", {phone, keyUser->id});
                }
                const std::int64_t sent =
                    tx.scalar("SELECT COUNT(*) FROM code_sends WHERE phone = ? AND sent_ms > ?", {phone, now - kHourMs});
                if (sent >= s_.config.codesPerHour) {
                    throw ApiError(ERROR_INVALID_USE, "Too many codes were requested for this phone number. Please try again later.");
                }
                newCode = randomDigits(6);
                tx.exec("INSERT INTO phone_codes (phone, code_hash, expires_ms, attempts) VALUES (?, ?, ?, 0) "
                        "ON CONFLICT (phone) DO UPDATE SET code_hash = excluded.code_hash, expires_ms = excluded.expires_ms, attempts = 0",
                        {phone, codes_.hash(phone, newCode), now + static_cast<std::int64_t>(s_.config.codeTtlSeconds) * 1000});
                tx.exec("INSERT INTO code_sends (phone, sent_ms) VALUES (?, ?)", {phone, now});
                tx.exec("DELETE FROM code_sends WHERE sent_ms < ?", {now - 24 * kHourMs});
                sendCode = true;
                return;
            }
            if (!owner) throw ApiError(ERROR_USER_NOT_FOUND, "This phone number is not registered.");
            auto stored = tx.one("SELECT code_hash, expires_ms, attempts FROM phone_codes WHERE phone = ?", {phone});
            if (!stored || stored->i64(1) <= now) {
                tx.exec("DELETE FROM phone_codes WHERE phone = ?", {phone});
                refusal.emplace(ERROR_INVALID_PARAMS, "The confirmation code has expired. Please request a new one.");
                return;
            }
            const std::string expected = stored->text(0);
            const std::string given = codes_.hash(phone, *code);
            if (expected.size() != given.size() || sodium_memcmp(expected.data(), given.data(), given.size()) != 0) {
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
            tx.exec("UPDATE users SET phone_verified = 1 WHERE id = ?", {owner->id});
            if (keyUser) {
                answerKey = *r.form.get(r.form.has("userkey") ? "userkey" : "user_key");
                tx.exec("UPDATE users SET last_login_ms = ? WHERE id = ?", {now, owner->id});
            } else {
                answerKey = issueKey(tx, owner->id, now);  // a sign-in on this device replaces the old key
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
            const std::string name = r.form.text("username", 256);
            checkUsername(name);
            auto other = findUserByName(tx, name);
            if (other && other->id != u.id) throw ApiError(ERROR_INVALID_PARAMS, "That username is already taken.");
            tx.exec("UPDATE users SET username = ?, username_lc = ? WHERE id = ?", {name, foldCase(name), u.id});
        });
        return Answer::success();
    }

    Answer mergeAccounts(const ActionRequest& r) {
        s_.storage.write([&](StoreTx& tx) {
            const UserRow from = requireUser(tx, r.form, "old_userkey");
            const UserRow into = requireUser(tx, r.form, "new_userkey");
            if (from.id == into.id) return;
            // The phone account's phone, undos, games, day totals and wins move to the user-name
            // account; the phone account is removed.
            tx.exec("UPDATE users SET undos = undos + ?, granted_free_undos = granted_free_undos + ?, "
                    "games_played = games_played + ? WHERE id = ?",
                    {from.undos, from.grantedFreeUndos, from.gamesPlayed, into.id});
            tx.exec("UPDATE games SET user_id = ? WHERE user_id = ?", {into.id, from.id});
            tx.exec("INSERT INTO day_scores (day, user_id, total, updated_ms, last_game) "
                    "SELECT day, ?, total, updated_ms, last_game FROM day_scores WHERE user_id = ? AND true "
                    "ON CONFLICT (day, user_id) DO UPDATE SET total = total + excluded.total, "
                    "updated_ms = MAX(updated_ms, excluded.updated_ms), last_game = MAX(last_game, excluded.last_game)",
                    {into.id, from.id});
            tx.exec("DELETE FROM day_scores WHERE user_id = ?", {from.id});
            tx.exec("UPDATE winners SET user_id = ? WHERE user_id = ?", {into.id, from.id});
            tx.exec("UPDATE users SET referrer = ? WHERE referrer = ?", {into.id, from.id});
            for (const auto& move : s_.accountMerges) move(tx, from.id, into.id);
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
    static std::string foldUpper(std::string s) {
        for (char& c : s) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return s;
    }
    const std::string& dummyHash() {
        std::call_once(dummyOnce_, [&] { dummy_ = hashPassword("not a password", s_.config.passwordHash); });
        return dummy_;
    }

    Router& router_;
    Services& s_;
    CodeHasher codes_;
    std::once_flag dummyOnce_;
    std::string dummy_;
};

// argon2id takes tens of megabytes a hash at the interactive limits: a few at a time, so a burst
// of sign-ins queues instead of exhausting memory.
std::counting_semaphore<64>& hashingSlots() {
    static std::counting_semaphore<64> slots(4);
    return slots;
}

struct HashingSlot {
    HashingSlot() { hashingSlots().acquire(); }
    ~HashingSlot() { hashingSlots().release(); }
    HashingSlot(const HashingSlot&) = delete;
    HashingSlot& operator=(const HashingSlot&) = delete;
};

}  // namespace

std::string hashPassword(std::string_view password, std::string_view limits) {
    ensureSodium();
    const Limits l = limitsFor(limits);
    HashingSlot slot;
    char out[crypto_pwhash_argon2id_STRBYTES];
    if (crypto_pwhash_argon2id_str(out, password.data(), password.size(), l.ops, l.mem) != 0) {
        throw std::runtime_error("password hashing ran out of memory");
    }
    return out;
}

bool verifyPassword(std::string_view hash, std::string_view password) {
    ensureSodium();
    const std::string h(hash);
    HashingSlot slot;
    return crypto_pwhash_argon2id_str_verify(h.c_str(), password.data(), password.size()) == 0;
}

void registerAccountActions(Router& router, Services& services) {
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
}

}  // namespace zorvex::server
