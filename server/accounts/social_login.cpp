/*
 * Signs a player in with an access token from the social network, creating an account at the first
 * visit. The token is checked before storage is touched; one write then looks up its social id and
 * either refreshes the bound account or inserts a user together with its binding. Both paths issue
 * the user key inside that same write. The registration also hooks into account merges, so
 * bindings follow an account that goes into another.
 */
#include "server/accounts/social_login.h"

#include "net/records/error_codes.h"
#include "net/records/social_token.h"
#include "platform/log.h"
#include "server/core/services.h"
#include "server/http/router.h"
#include "server/storage/storage.h"
#include "server/tables/names.h"
#include "server/tables/users.h"

namespace zorvex::server {

using namespace protocol;

// The views point at string literals, which last as long as the program, so the returned reference
// and its entries stay valid. The primary key binds a social id to one account, while the plain
// index lets one account hold several social ids.
const std::vector<std::string_view>& socialAccountMigrations() {
    static const std::vector<std::string_view> migrations = {
        // 1: which account each verified social id signs in to.
        R"sql(
CREATE TABLE social_accounts (
  social_id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  bound_ms INTEGER NOT NULL
);
CREATE INDEX social_accounts_user ON social_accounts(user_id);
)sql",
    };
    return migrations;
}

namespace {

// The network's name for the new account when it can be a player's name nobody has; else a
// generated one the player replaces when asked for a user name.
std::pair<std::string, bool> nameForNewAccount(StoreTx& tx, const std::string& socialName) {
    NameCheck check = checkName(socialName);
    // Looks up the checked form of the name, which is also the one returned and stored, inside the
    // transaction that inserts the user.
    if (check.refusal.empty() && !findUserByName(tx, check.name)) return {check.name, true};
    return {newGeneratedName(tx), false};
}

Answer socialLogin(Services& s, const ActionRequest& r) {
    const std::string token = r.form.text("access_token", 4096);
    const std::string version = r.form.optionalText("version", 32).value_or("");
    const std::int64_t now = s.clock.nowMs();
    const social::CheckedToken checked = social::verifySocialToken(token, s.config.socialKey, now);
    if (checked.check == social::TokenCheck::Expired) {
        Log::log("accounts: social sign-in refused: the access token has expired");
        throw ApiError(ERROR_SOCIAL_NOT_VERIFIED, "Your social network sign-in has expired. Please sign in again.");
    }
    if (checked.check != social::TokenCheck::Good) {
        Log::warning("accounts: social sign-in refused: the access token is not the network's");
        throw ApiError(ERROR_SOCIAL_NOT_VERIFIED, "Your social network sign-in could not be verified.");
    }
    const social::SocialToken& t = checked.token;
    std::string key;
    bool created = false;
    const WriteOrder order("social:" + t.userId);  // a sign-in's place in a batch (it has no user key)
    s.storage.write([&](StoreTx& tx) {
        if (auto bound = tx.one("SELECT user_id FROM social_accounts WHERE social_id = ?", {t.userId})) {
            const std::int64_t id = bound->i64(0);
            // For a known id this update touches the sign-in time alone: name, undos and version
            // stay, and created remains false.
            tx.exec("UPDATE users SET last_login_ms = ? WHERE id = ?", {now, id});
            key = issueKey(tx, id, now, s.players);
            return;
        }
        const auto [name, chosen] = nameForNewAccount(tx, t.name);
        const auto gift = static_cast<std::int64_t>(s.config.startUndos);
        tx.exec("INSERT INTO users (username, username_lc, name_chosen, email, undos, gift_undos, referral_code, version, "
                "created_ms, last_login_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {name, foldCase(name), static_cast<std::int64_t>(chosen ? 1 : 0), t.email, gift, gift,
                 newReferralCode(tx), version, now, now});
        // Must be read before the next insert, which can replace the last id; both the binding and
        // the key need the user's id.
        const std::int64_t id = tx.lastInsertId();
        tx.exec("INSERT INTO social_accounts (social_id, user_id, bound_ms) VALUES (?, ?, ?)", {t.userId, id, now});
        key = issueKey(tx, id, now, s.players);
        created = true;
    });
    Log::log(created ? "accounts: social sign-up" : "accounts: signed in through the social network");
    json f = json::_object();
    f._set("user_key", key);
    f._set("new_account", created ? "1" : "0");
    return Answer::success(f);
}

}  // namespace

// The action handler keeps a reference to services, which must therefore outlive the router's use
// of it.
void registerSocialLogin(Router& router, Services& services) {
    router.action("actions/user.php", "social_login", AnswerStyle::Status,
                  [&services](const ActionRequest& r) { return socialLogin(services, r); });
    // A merged-away account's social binding signs in to the account it went into.
    services.accountMerges.push_back([](StoreTx& tx, std::int64_t from, std::int64_t into) {
        // Moves however many bindings the old account has, none included. Several may end on one
        // account, since only social_id is unique.
        tx.exec("UPDATE social_accounts SET user_id = ? WHERE user_id = ?", {into, from});
    });
}

}  // namespace zorvex::server
