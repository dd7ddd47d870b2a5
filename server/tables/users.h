#pragma once
// Accounts as stored, and the checks every action makes with them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"

namespace zorvex::server {

class StoreTx;
class PlayerCache;
class Form;
class Router;
struct Services;

struct UserRow {
    std::int64_t id = 0;
    std::string username;
    std::string phone;
    bool phoneVerified = false;
    std::string email;
    bool hasPassword = false;
    std::int64_t undos = 0;
    std::string referralCode;
    std::int64_t referrer = 0;
    std::string profileImage;
    std::string version;
    std::int64_t createdMs = 0;
    std::int64_t lastLoginMs = 0;
    std::int64_t gamesPlayed = 0;
    std::int64_t reviewPrompt = 0;
    std::int64_t grantedFreeUndos = 0;
    std::int64_t suspended = 0;
    bool nameChosen = true;  // false: a phone sign-up shown under its generated name
};

// User keys are 32 lower-case hex characters; only a hash of each is stored.
bool isWellFormedKey(std::string_view key);
std::string keyHash(std::string_view key);
std::string newUserKey();

std::optional<UserRow> findUserById(StoreTx& tx, std::int64_t id);
std::optional<UserRow> findUserByKey(StoreTx& tx, std::string_view key);
// The account that holds `phone`, verified or not (the column is unique).
std::optional<UserRow> findUserByPhone(StoreTx& tx, std::string_view phone);
// The account that has verified `phone`: the only one a phone signs in to or is refused for.
std::optional<UserRow> findUserByVerifiedPhone(StoreTx& tx, std::string_view phone);
std::optional<UserRow> findUserByName(StoreTx& tx, std::string_view name);  // by nameKey

// The user whose key is in `field` (any of the names given, first present wins); ApiError 5 when
// the key is missing, malformed or not the account's live key.
UserRow requireUser(StoreTx& tx, const Form& form, std::string_view field = "user_key",
                    std::string_view otherField = {});

// A write that locks more than one player's row takes them all first, in one order for every
// server and writer connection (lowest id first), before it locks anything else: two such writes
// crossing (A answers B while B answers A) then wait for each other instead of deadlocking.
// `peekUserId` finds the caller's id without a lock (0 when the key is missing or not live), so
// the write can learn whom it touches; requireUser afterwards checks the key under the lock.
std::int64_t peekUserId(StoreTx& tx, const Form& form, std::string_view field = "user_key",
                        std::string_view otherField = {});
void lockUsers(StoreTx& tx, std::vector<std::int64_t> ids);
// That one order, which a batch sorts its writes by too (Router::writeOrderOf): the player's place
// by the stored hash of their key, so a request knows it from its key and a write from the row.
std::uint64_t writeOrderOfKey(std::string_view key);
std::uint64_t writeOrderOfKeyHash(std::string_view keyHashHex);
// For a write that already holds other rows and finds it needs one more player's, out of order:
// locks that row only if no other write holds it (never waits); false when one does.
bool tryLockUser(StoreTx& tx, std::int64_t id);

// Gives the account a fresh key, which replaces its previous one; returns it. `players` (the
// server's player cache, or null) forgets the old key once the write is committed.
std::string issueKey(StoreTx& tx, std::int64_t userId, std::int64_t nowMs, PlayerCache* players);
// A referral code nobody has yet.
std::string newReferralCode(StoreTx& tx);
// A name nobody has yet for an account that has not chosen one: "Player" and eight digits
// (never derived from the phone number).
std::string newGeneratedName(StoreTx& tx);

// Starting undos. A user-name account gets them at sign-up; a phone account when its number is
// first confirmed with its code, once per phone number: a number that has had them gives none
// again (signed up anew after a merge, say). The gift stays with its account: a merge moves only
// the undos above what is left of it (movableUndos).
//
// Gives `startUndos` to an account that has not had its starting undos yet, when `phone` (just
// confirmed) has not given them before; returns the undos given.
std::int64_t grantPhoneGift(StoreTx& tx, std::int64_t userId, std::string_view phone, int startUndos, std::int64_t nowMs);
// The undos of the account that a merge may move: its balance less the unspent starting gift.
std::int64_t movableUndos(StoreTx& tx, std::int64_t userId);
// Takes `amount` undos when the balance covers them, the unspent starting gift first; returns
// how many of them came from the gift, or nothing (and takes nothing) when it does not cover them.
std::optional<std::int64_t> takeUndos(StoreTx& tx, std::int64_t userId, std::int64_t amount);
// Gives back undos taken by takeUndos (a wager returned): `giftPart` of them go back to the gift.
void returnUndos(StoreTx& tx, std::int64_t userId, std::int64_t amount, std::int64_t giftPart);

// The key names are compared and searched by (Unicode case folding, see names.h).
std::string foldCase(std::string_view s);

// The whole "userinfo" record of a user. An account that has not chosen a name yet shows its
// owner the phone number as "username" (the game then asks for a name); everybody else sees
// the generated name.
json userRecord(const Services& services, const Router& router, StoreTx& tx, const UserRow& user);

}  // namespace zorvex::server
