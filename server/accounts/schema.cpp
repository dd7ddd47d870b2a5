#include "server/accounts/accounts.h"

namespace zorvex::server {

// Each entry is one migration of the accounts' own columns. Never edit an entry that has
// shipped: append.
const std::vector<std::string_view>& accountMigrations() {
    static const std::vector<std::string_view> migrations = {
        // 1: a phone sign-up is shown under a generated name until its owner chooses one (those
        // still named by their phone number are renamed at start, see upgradeNames); a code is
        // for one account, the one that asked for it.
        R"sql(
ALTER TABLE users ADD COLUMN name_chosen INTEGER NOT NULL DEFAULT 1;
UPDATE users SET name_chosen = 0 WHERE phone IS NOT NULL AND username = phone AND password_hash IS NULL;
ALTER TABLE phone_codes ADD COLUMN user_id INTEGER NOT NULL DEFAULT 0;
)sql",
    };
    return migrations;
}

}  // namespace zorvex::server
