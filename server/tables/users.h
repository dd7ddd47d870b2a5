#pragma once
// Accounts as stored, and the checks every action makes with them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/json.h"

namespace zorvex::server {

class StoreTx;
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
};

// User keys are 32 lower-case hex characters; only a hash of each is stored.
bool isWellFormedKey(std::string_view key);
std::string keyHash(std::string_view key);
std::string newUserKey();

std::optional<UserRow> findUserById(StoreTx& tx, std::int64_t id);
std::optional<UserRow> findUserByKey(StoreTx& tx, std::string_view key);
std::optional<UserRow> findUserByPhone(StoreTx& tx, std::string_view phone);
std::optional<UserRow> findUserByName(StoreTx& tx, std::string_view name);  // case-insensitive

// The user whose key is in `field` (any of the names given, first present wins); ApiError 5 when
// the key is missing, malformed or not the account's live key.
UserRow requireUser(StoreTx& tx, const Form& form, std::string_view field = "user_key",
                    std::string_view otherField = {});

// Gives the account a fresh key, which replaces its previous one; returns it.
std::string issueKey(StoreTx& tx, std::int64_t userId, std::int64_t nowMs);
// A referral code nobody has yet.
std::string newReferralCode(StoreTx& tx);

// Lower-cases ASCII letters (names compare without regard to case).
std::string foldCase(std::string_view s);

// The whole "userinfo" record of a user.
json userRecord(const Services& services, const Router& router, StoreTx& tx, const UserRow& user);

}  // namespace zorvex::server
