#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <vector>

#include "server/accounts/accounts.h"
#include "server/storage/storage.h"
#include "tests/server/server_fixture.h"

namespace zorvex::server::testing {
namespace {

class ShownNames : public ServerTest {
protected:
    std::string phoneSignUp(const std::string& phone) {
        return user({{"action", "signup"}, {"phone_number", phone}, {"version", "1"}}).doc().getString("user_key");
    }
    // Two tiles, then a number that fits nowhere: the round is lost and answers the ranking.
    std::string playLosingRound(const std::string& key) {
        scriptNumbers({500, 600, 550});
        const json start = game({{"action", "newgame"}, {"user_key", key}}).doc();
        const std::string id = std::to_string(static_cast<long long>(start.getObject("data").getNumber("gameId")));
        game({{"action", "getnumber"}, {"user_key", key}, {"game_id", id}, {"tile", "1"}});
        return game({{"action", "getnumber"}, {"user_key", key}, {"game_id", id}, {"tile", "2"}}).body;
    }
    std::string search(const std::string& key, const std::string& term) {
        return user({{"action", "search"}, {"user_key", key}, {"term", term}}).body;
    }
    void restart() {
        client_.reset();
        server_->stop();  // stopping twice is harmless
        ServerConfig config;
        config.dataDir = (dir_.path() / "data").string();
        config.passwordHash = "min";
        config.threads = 8;
        config.devMode = true;
        server_ = std::make_unique<GameServer>(config, clock_);
        server_->start();
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
    }
};

// Everywhere another player can see an account that never chose a name (boards, feeds, ranking
// rows, search, challenges, winners) it goes by its generated name; its phone number shows
// nowhere and search never finds it by that number. Its owner's record keeps the number as the
// name, which is how the game knows to ask for one.
TEST_F(ShownNames, APhoneSignUpIsShownUnderAGeneratedName) {
    const std::string phone = "5550005000";
    const std::string key = phoneSignUp(phone);
    const std::string seeker = signUp("seeker");
    const json own = userinfo(key);
    EXPECT_EQ(own.getString("username"), phone);
    EXPECT_EQ(own.getString("phone_number"), phone);
    const std::string id = std::to_string(static_cast<long long>(own.getNumber("id")));

    std::vector<std::pair<const char*, std::string>> shown;
    shown.emplace_back("ranking rows", playLosingRound(key));
    server_->tick();
    shown.emplace_back("feed", client_->get("cron/payload.json").body);
    const std::string found = search(seeker, "player");
    shown.emplace_back("search", found);
    ASSERT_EQ(user({{"action", "challenge_request"}, {"userkey", seeker}, {"opponent_id", id}, {"undo_wager", "1"}}).body.find(
                  "invalid"),
              std::string::npos);
    shown.emplace_back("challenges", user({{"action", "challenges"}, {"user_key", seeker}}).body);
    // The day closes: the account is the day's winner.
    clock_->advance(10 * 3600 * 1000);
    server_->tick();
    shown.emplace_back("winners", global({{"action", "winners"}, {"user_id", "0"}}).body);
    shown.emplace_back("feed after the day", client_->get("cron/payload.json").body);

    const json list = json::JSONParse(found);
    ASSERT_EQ(list.length(), 1u) << found;
    const std::string generated = list.value(0).getString("username");
    EXPECT_EQ(generated.rfind("Player", 0), 0u) << generated;
    EXPECT_EQ(generated.size(), 14u) << generated;
    for (const auto& [where, body] : shown) {
        EXPECT_EQ(body.find(phone), std::string::npos) << where << ": " << body;
        EXPECT_NE(body.find(generated), std::string::npos) << where << ": " << body;
    }
    EXPECT_EQ(search(seeker, phone), "[]");
    EXPECT_EQ(search(seeker, phone.substr(0, 7)), "[]");

    // Once the owner chooses a name, that name is shown.
    ASSERT_EQ(user({{"action", "update_username"}, {"user_key", key}, {"username", "Zed"}}).doc().getString("status"),
              "success");
    EXPECT_EQ(userinfo(key).getString("username"), "Zed");
    server_->tick();
    const std::string feed = client_->get("cron/payload.json").body;
    EXPECT_NE(feed.find("\"Zed\""), std::string::npos);
    EXPECT_EQ(feed.find(generated), std::string::npos);
    EXPECT_NE(search(seeker, "zed").find("\"Zed\""), std::string::npos);
}

// A database from before: the schema up to the migration that brought shown names, a phone
// sign-up named by its number, name keys lowered in ASCII only, and two names that only Unicode
// case folding makes one. It is migrated in place when the server starts.
TEST_F(ShownNames, AStoredDatabaseIsMigrated) {
    client_.reset();
    server_->stop();
    std::filesystem::remove_all(dir_.path() / "data");
    std::filesystem::create_directories(dir_.path() / "data");
    const auto& migrations = schemaMigrations();
    std::size_t before = 0;
    while (before < migrations.size() && migrations[before].find("name_chosen") == std::string_view::npos) ++before;
    ASSERT_LT(before, migrations.size());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir_.path() / "data" / "zorvex.db").string().c_str(), &db), SQLITE_OK);
        auto run = [&](const std::string& sql) {
            char* error = nullptr;
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << sql;
            sqlite3_free(error);
        };
        for (std::size_t v = 0; v < before; ++v) run(std::string(migrations[v]));
        run("PRAGMA user_version = " + std::to_string(before));
        const std::string hash = hashPassword("password-1", "min");
        run("INSERT INTO users (username, username_lc, phone, created_ms, referral_code) "
            "VALUES ('5550006000', '5550006000', '5550006000', 1, 'OLD001')");
        const char* names[] = {"\xc3\x84rger", "\xc3\xa4rger"};  // "Ärger" first, then "ärger"
        for (int i = 0; i < 2; ++i) {
            run("INSERT INTO users (username, username_lc, password_hash, created_ms, referral_code) VALUES ('" +
                std::string(names[i]) + "', '" + names[i] + "', '" + hash + "', 1, 'OLD00" + std::to_string(i + 2) + "')");
        }
        sqlite3_close(db);
    }
    restart();

    // The phone sign-up is shown under a generated name, and never found by its number.
    const std::string seeker = signUp("seeker");
    EXPECT_EQ(user({{"action", "search"}, {"user_key", seeker}, {"term", "5550006000"}}).body, "[]");
    const json found = user({{"action", "search"}, {"user_key", seeker}, {"term", "player"}}).doc();
    ASSERT_EQ(found.length(), 1u);
    EXPECT_EQ(found.value(0).getString("username").rfind("Player", 0), 0u);
    // Its owner signs in by the number and is still asked for a name.
    ASSERT_EQ(user({{"action", "confirm_phone"}, {"phone_number", "5550006000"}}).doc().getString("status"), "success");
    const json signIn = user({{"action", "confirm_phone"}, {"phone_number", "5550006000"},
                              {"confirmation_code", server_->outbox()->latestFor("5550006000").value_or("")}})
                            .doc();
    ASSERT_EQ(signIn.getString("status"), "success") << signIn.stringify();
    EXPECT_EQ(userinfo(signIn.getString("user_key")).getString("username"), "5550006000");
    // Both old accounts still sign in by their exact names, each to its own account.
    const std::string a = user({{"action", "login"}, {"username", "\xc3\x84rger"}, {"password", "password-1"}}).body;
    const std::string b = user({{"action", "login"}, {"username", "\xc3\xa4rger"}, {"password", "password-1"}}).body;
    ASSERT_EQ(a.size(), 32u) << a;
    ASSERT_EQ(b.size(), 32u) << b;
    EXPECT_EQ(userinfo(a).getString("username"), "\xc3\x84rger");
    EXPECT_EQ(userinfo(b).getString("username"), "\xc3\xa4rger");
    // And no third spelling of it can sign up.
    const std::string third = user({{"action", "signup"}, {"username", "\xc3\x84RGER"}, {"password", "password-1"},
                                    {"password_confirm", "password-1"}, {"email_address", ""}, {"version", "1"}})
                                  .body;
    EXPECT_NE(third.find("invalid"), std::string::npos) << third;
}

}  // namespace
}  // namespace zorvex::server::testing
