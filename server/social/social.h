#pragma once
// The social side of "actions/user.php": friends by referral code, following, player search,
// invitations from the address book, rewarded videos and portraits; and the head-to-head
// challenges. Also the tables they keep (their own migration list).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"

namespace zorvex::server {

class Router;
class StoreTx;
struct Services;

// Registers the social actions, the portrait pages and the user-record members they own.
void registerSocialActions(Router& router, Services& services);
// Registers the challenge actions and installs the game engine's challenge hooks.
void registerChallengeActions(Router& router, Services& services);

// Schema of the social and challenge tables: script i brings them from version i to i + 1.
const std::vector<std::string_view>& socialMigrations();

// A LIKE pattern matching names that contain `term`: % and _ and the escape character itself
// are escaped with '\' (the query says ESCAPE '\').
std::string likeContaining(std::string_view term);

// A phone number from an address book reduced to its digits, without a leading 1 of an 11-digit
// North American number; "" when what is left is not 7 to 15 digits.
std::string normalizedPhone(std::string_view text);

// A player's public record as search results, friends and challenges carry it (id, username,
// profile_image, undo_buttons, todayScore of `today`, challenges_played, challenges_won).
json publicUserRecord(StoreTx& tx, std::int64_t userId, const std::string& today);

// Moves every row of the social, challenge, purchase and prize-claim tables that names account
// `from` over to `into` (merging two accounts); pairs that would name `into` twice are dropped.
void moveSocialRows(StoreTx& tx, std::int64_t from, std::int64_t into);

inline constexpr int kContactUndosPerDay = 10;   // undos earned by invitations in one game day
inline constexpr int kSearchLimit = 25;

}  // namespace zorvex::server
