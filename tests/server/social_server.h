#pragma once
// A reference server on 127.0.0.1 with a clock the test moves, spoken to with the shared form
// client of server_fixture.h, for the social, challenge, store and web tests.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/json/json.h"
#include "server/core/clock.h"
#include "server/main/game_server.h"
#include "server/storage/storage.h"
#include "tests/server/server_fixture.h"
#include "tests/server/temp_dir.h"

namespace zorvex::server {

inline constexpr const char* kTestStoreKey = "test-sandbox-store-key";

using testing::Fields;
using testing::HttpClient;
using testing::Reply;

class SocialServerTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kStartMs = 1766466000000;  // 2026-12-23 05:00 UTC, midnight in New York

    void SetUp() override {
        ServerConfig c;
        c.dataDir = (dir_.path() / "data").string();
        c.storeKey = kTestStoreKey;
        c.adRewardKey = testing::kTestAdRewardKey;
        c.syncFull = false;
        c.threads = 8;
        c.passwordHash = "min";
        c.minSpinIntervalMs = 0;  // rounds are played by a script
        c.sandboxStore = true;  // the store tests sign sandbox receipts
        c.rateAddress = 0;      // one address, far faster than any player
        c.rateAccount = 0;
        configure(c);
        clock_ = std::make_shared<ManualClock>(kStartMs);
        server_ = std::make_unique<GameServer>(c, clock_);
        server_->start();
        http_ = std::make_unique<HttpClient>(server_->baseUrl());
    }
    void TearDown() override {
        http_.reset();
        server_->stop();
    }
    virtual void configure(ServerConfig&) {}

    Reply user(const Fields& f) { return http_->post("actions/user.php", f); }

    // Signs up a player by phone; returns the key.
    std::string signup(const std::string& phone) {
        const Reply r = user({{"action", "signup"}, {"phone_number", phone}, {"version", "1.0"}});
        const json doc = r.doc();
        EXPECT_EQ(doc.getString("status"), "success") << r.body;
        return doc.getString("user_key");
    }
    std::int64_t idOf(const std::string& key) {
        const json rec = user({{"action", "userinfo"}, {"user_key", key}}).doc();
        return static_cast<std::int64_t>(rec.getNumber("id"));
    }
    std::int64_t undos(std::int64_t userId) {
        std::int64_t n = -1;
        server_->storage().read([&](StoreTx& tx) { n = tx.scalar("SELECT undos FROM users WHERE id = ?", {userId}, -1); });
        return n;
    }
    void setUndos(std::int64_t userId, std::int64_t n) {
        server_->storage().write([&](StoreTx& tx) { tx.exec("UPDATE users SET undos = ? WHERE id = ?", {n, userId}); });
    }
    void rename(std::int64_t userId, const std::string& name) {
        server_->storage().write([&](StoreTx& tx) {
            tx.exec("UPDATE users SET username = ?, username_lc = lower(?) WHERE id = ?", {name, name, userId});
        });
    }

    TempDir dir_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<GameServer> server_;
    std::unique_ptr<HttpClient> http_;
};

}  // namespace zorvex::server
