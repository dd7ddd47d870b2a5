/*
 * Checks a signed ad reward against the player, refuses repeats and claims over the day's cap, and
 * records the rest in a claims table. That table is both the memory of used transactions and the
 * source of the day's total, so no separate counter has to be kept in step. The claim only records
 * the undos; adding them to the player's balance is left to the caller, in the same transaction.
 */
#include "server/tables/ad_rewards.h"

#include <limits>
#include <optional>

#include "net/records/ad_reward.h"
#include "net/records/error_codes.h"
#include "platform/log.h"
#include "server/core/services.h"
#include "server/http/router.h"
#include "server/storage/storage.h"
#include "server/tables/users.h"

namespace zorvex::server {

using namespace protocol;

const std::vector<std::string_view>& adRewardMigrations() {
    // The position of a script is its version, so a schema change goes in as a new entry at the
    // end.
    static const std::vector<std::string_view> migrations = {
        // 1: every reward credited, by the ad network's transaction id.
        R"sql(
CREATE TABLE ad_reward_claims (
  transaction_id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  ad_unit TEXT NOT NULL,
  day TEXT NOT NULL,
  undos INTEGER NOT NULL,
  claimed_ms INTEGER NOT NULL
);
CREATE INDEX ad_reward_claims_user_day ON ad_reward_claims(user_id, day);
)sql",
    };
    return migrations;
}

void claimAdReward(StoreTx& tx, const Services& s, const Form& form, const UserRow& user, std::int64_t undos) {
    const auto unit = form.optionalText("ad_unit", 128);
    const auto transaction = form.optionalText("transaction_id", 128);
    const auto signature = form.optionalText("signature", 128);
    std::optional<std::int64_t> time;
    try {
        time = form.optionalInteger("reward_time", 0, std::numeric_limits<std::int64_t>::max());
    } catch (const ApiError&) {
        // A malformed or negative time counts as a missing one, so the player gets the same
        // refusal as for a bad signature.
        time.reset();
    }
    // The user id comes from the loaded row and not from the form, which ties the signature check
    // to the player making the request.
    const ads::AdReward reward{std::to_string(user.id), unit.value_or(""), transaction.value_or(""), time.value_or(0)};
    if (!unit || !transaction || !signature || !time || unit->empty() || transaction->empty() ||
        !ads::verifyAdReward(reward, *signature, s.config.adRewardKey)) {
        Log::warning("server: an ad reward for user " + reward.userId + " was refused: not signed by the ad network");
        throw ApiError(ERROR_REWARD_NOT_VERIFIED, "This reward could not be verified.");
    }
    if (tx.one("SELECT 1 FROM ad_reward_claims WHERE transaction_id = ?", {reward.transactionId})) {
        Log::warning("server: an ad reward for user " + reward.userId + " was refused: its transaction was credited before");
        throw ApiError(ERROR_REWARD_ALREADY_USED, "This reward has already been collected.");
    }
    const std::int64_t now = s.clock.nowMs();
    const std::string day = s.calendar.dayOf(now);
    const std::int64_t today =
        tx.scalar("SELECT COALESCE(SUM(undos), 0) FROM ad_reward_claims WHERE user_id = ? AND day = ?", {user.id, day}, 0);
    // A claim must fit whole: with a cap of 10 and 8 already claimed, 2 more pass and 3 are
    // refused.
    if (today + undos > s.config.rewardedUndosPerDay) {
        throw ApiError(ERROR_REWARD_LIMIT, "You have collected every advertisement reward for today.");
    }
    tx.exec("INSERT INTO ad_reward_claims (transaction_id, user_id, ad_unit, day, undos, claimed_ms) VALUES (?, ?, ?, ?, ?, ?)",
            {reward.transactionId, user.id, reward.adUnit, day, undos, now});
}

void moveAdRewardClaims(StoreTx& tx, std::int64_t from, std::int64_t into) {
    // The rows keep their day, so today's claims of both accounts add up against the cap of
    // `into`.
    tx.exec("UPDATE ad_reward_claims SET user_id = ? WHERE user_id = ?", {into, from});
}

}  // namespace zorvex::server
