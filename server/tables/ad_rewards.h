#pragma once
// Ad rewards as the server credits them: only on the sandbox ad network's signed reward callback
// (net/records/ad_reward.h), once per transaction id, and up to the setting
// rewarded_undos_per_day undos a player in one game day. "free_undo" and "rewarded_ad_complete"
// both claim through here, so the one day cap covers both.
#include <cstdint>
#include <string_view>
#include <vector>

namespace zorvex::server {

class StoreTx;
class Form;
struct Services;
struct UserRow;

// The migrations of the claims table (a storage module of its own, "ad_rewards").
const std::vector<std::string_view>& adRewardMigrations();

// Checks the reward callback the request carries ("ad_unit", "transaction_id", "reward_time",
// "signature") against `user` and records it as crediting `undos` undos. Throws ApiError:
// ERROR_REWARD_NOT_VERIFIED (no callback, or one not signed for this user by the network),
// ERROR_REWARD_ALREADY_USED (its transaction was claimed before), ERROR_REWARD_LIMIT (the day's
// rewarded undos would be exceeded). Run it inside the write that credits, so a refusal after it
// undoes the claim too.
void claimAdReward(StoreTx& tx, const Services& services, const Form& form, const UserRow& user, std::int64_t undos);

// An account merge: the claims of `from` count for `into`.
void moveAdRewardClaims(StoreTx& tx, std::int64_t from, std::int64_t into);

}  // namespace zorvex::server
