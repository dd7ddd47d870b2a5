#include <gtest/gtest.h>
#include <sodium.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "server/game/feeds.h"
#include "server/social/profile_image.h"
#include "server/storage/lease.h"
#include "server/storage/storage.h"
#include "tests/server/child_server.h"
#include "tests/server/server_fixture.h"
#include "tests/server/temp_dir.h"
#include "tests/server/test_database.h"

namespace zorvex::server::testing {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<Storage> openTestStorage(const TestDatabase& db) {
    StorageOptions o;
    o.readConnections = 1;
    return openStorage(db.url(), o);
}

// Two servers' leases on one database, on clocks the test moves together.
TEST(Lease, OneHolderUntilItLapsesOrGivesUp) {
    TempDir dir;
    TestDatabase db(dir.path());
    auto storage = openTestStorage(db);
    std::atomic<std::int64_t> wall{1'000'000};
    auto clock = [&] { return wall.load(); };
    Lease a("periodic", "a", 3000, clock), b("periodic", "b", 3000, clock);
    auto hold = [&](Lease& l) {
        bool held = false;
        storage->write([&](StoreTx& tx) { held = l.holdIn(tx); });
        return held;
    };
    auto takeable = [&](const Lease& l) {
        bool free = false;
        storage->read([&](StoreTx& tx) { free = l.takeable(tx); });
        return free;
    };

    EXPECT_TRUE(takeable(b));  // never taken
    EXPECT_TRUE(hold(a));
    EXPECT_TRUE(a.held());
    EXPECT_FALSE(hold(b));
    EXPECT_FALSE(takeable(b));
    EXPECT_FALSE(b.held());

    // The holder renews before it lapses and keeps it past the first term.
    wall += 2000;
    EXPECT_TRUE(hold(a));
    wall += 2000;
    EXPECT_FALSE(hold(b));

    // The holder stops renewing (it died): once lapsed the other takes it, and the old holder,
    // coming back, has lost it and knows so.
    wall += 3000;
    EXPECT_FALSE(a.held());
    EXPECT_TRUE(takeable(b));
    EXPECT_TRUE(hold(b));
    EXPECT_FALSE(hold(a));
    EXPECT_FALSE(a.held());

    // A clean stop gives it up at once.
    storage->write([&](StoreTx& tx) { b.releaseIn(tx); });
    EXPECT_FALSE(b.held());
    EXPECT_TRUE(hold(a));

    // A lease of another work is held apart.
    Lease other("other", "b", 3000, clock);
    EXPECT_TRUE(hold(other));
    storage->close();
}

// Two servers taking the lease at the same moment, over and over: never both.
TEST(Lease, RacingServersNeverBothHold) {
    TempDir dir;
    TestDatabase db(dir.path());
    auto first = openTestStorage(db);
    auto second = openTestStorage(db);
    std::atomic<std::int64_t> wall{1'000'000};
    auto clock = [&] { return wall.load(); };
    Lease a("periodic", "a", 1000, clock), b("periodic", "b", 1000, clock);
    for (int round = 0; round < 20; ++round) {
        wall += 1000;  // whoever held it last has lapsed
        std::atomic<int> held{0};
        std::thread ta([&] { first->write([&](StoreTx& tx) { held += a.holdIn(tx) ? 1 : 0; }); });
        std::thread tb([&] { second->write([&](StoreTx& tx) { held += b.holdIn(tx) ? 1 : 0; }); });
        ta.join();
        tb.join();
        EXPECT_EQ(held.load(), 1) << "round " << round;
    }
    first->close();
    second->close();
}

struct SharedServers : ::testing::Test {
    void SetUp() override {
        if (!db.postgres()) GTEST_SKIP() << "several servers share a PostgreSQL database (ZORVEX_TEST_POSTGRES)";
    }
    static void quick(ServerConfig& c) {
        c.feedIntervalSeconds = 1;
        c.leaseSeconds = 2;
    }
    TempDir dir;
    TestDatabase db{dir.path()};
};

// Both serve the same feeds; only one of them builds them.
TEST_F(SharedServers, OnlyTheLeaseHolderRegeneratesTheFeeds) {
    std::vector<std::unique_ptr<GameServer>> servers;
    for (const char* name : {"one", "two"}) {
        ServerConfig c;
        c.dataDir = (dir.path() / name).string();
        c.database = db.url();
        c.passwordHash = "min";
        c.devMode = true;
        quick(c);
        servers.push_back(std::make_unique<GameServer>(c));
        servers.back()->start();
    }
    std::this_thread::sleep_for(3500ms);  // three feed intervals
    const auto builtOne = servers[0]->feeds().built(), builtTwo = servers[1]->feeds().built();
    EXPECT_TRUE((builtOne >= 3 && builtTwo == 0) || (builtTwo >= 3 && builtOne == 0)) << builtOne << " / " << builtTwo;
    EXPECT_NE(servers[0]->lease().held(), servers[1]->lease().held());

    // The other serves what the holder built, within its second of refreshing.
    HttpClient one(servers[0]->baseUrl()), two(servers[1]->baseUrl());
    bool same = false;
    for (int i = 0; i < 40 && !same; ++i) {
        same = one.get("cron/payload.json").body == two.get("cron/payload.json").body;
        if (!same) std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(same);
    EXPECT_GT(one.get("cron/payload.json").doc().getNumber("timestamp"), 0);

    // The holder stops cleanly: the other takes over at once, without waiting for the lapse.
    GameServer& holder = servers[0]->lease().held() ? *servers[0] : *servers[1];
    GameServer& other = &holder == servers[0].get() ? *servers[1] : *servers[0];
    const auto before = other.feeds().built();
    holder.stop();
    std::this_thread::sleep_for(1200ms);
    EXPECT_TRUE(other.lease().held());
    EXPECT_GT(other.feeds().built(), before);
}

// Guesses at one password spread over two servers are counted together: the free tries are
// the five of the whole deployment, not five a server.
TEST_F(SharedServers, SignInFailuresAreCountedAcrossServers) {
    auto clock = std::make_shared<ManualClock>(kStartMs);
    std::vector<std::unique_ptr<GameServer>> servers;
    std::vector<std::unique_ptr<HttpClient>> clients;
    for (const char* name : {"one", "two"}) {
        ServerConfig c;
        c.dataDir = (dir.path() / name).string();
        c.database = db.url();
        c.passwordHash = "min";
        c.rateAddress = 0;
        c.rateAccount = 0;
        servers.push_back(std::make_unique<GameServer>(c, clock));
        servers.back()->start();
        clients.push_back(std::make_unique<HttpClient>(servers.back()->baseUrl()));
    }
    auto login = [&](std::size_t server, const std::string& password) {
        return clients[server]->post("actions/user.php", {{"action", "login"}, {"username", "carol"}, {"password", password}}).body;
    };
    const std::string password = "right password";
    ASSERT_EQ(clients[0]->post("actions/user.php", {{"action", "signup"}, {"username", "carol"}, {"email_address", "c@example.com"},
                                                    {"password", password}, {"password_confirm", password}, {"version", "1.0"}})
                  .body.size(),
              32u);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(login(static_cast<std::size_t>(i % 2), "guess"), "invalid username or password") << i;
    for (std::size_t server : {0u, 1u}) {
        const std::string sixth = login(server, password);
        EXPECT_NE(sixth.find("too many failed sign-ins"), std::string::npos) << server << ": " << sixth;
    }
    clock->advance(1000);
    EXPECT_EQ(login(1, password).size(), 32u);  // the delay over, the right password passes
}

// Two servers on one database, sharing a clock the test moves, dealing a scripted sequence.
struct TwoServers : SharedServers {
    void SetUp() override {
        SharedServers::SetUp();
        if (IsSkipped()) return;
        for (const char* name : {"one", "two"}) {
            ServerConfig c;
            c.dataDir = (dir.path() / name).string();
            c.database = db.url();
            c.passwordHash = "min";
            c.threads = 32;
            c.minSpinIntervalMs = 0;
            c.rateAddress = 0;
            c.rateAccount = 0;
            servers.push_back(std::make_unique<GameServer>(c, clock));
            servers.back()->start();
            // 500 and 600 on slots 1 and 2 enclose 550: a loss with an undo on offer.
            servers.back()->services().drawNumber = [](const std::string&, std::int64_t i) {
                static const int numbers[] = {500, 600, 550, 700};
                return numbers[std::min<std::int64_t>(i, 3)];
            };
        }
    }
    std::string url(std::size_t server) const { return servers[server]->baseUrl(); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(kStartMs);
    std::vector<std::unique_ptr<GameServer>> servers;
};

// A player's account, from sign-up; a game of it that has just been lost with an undo on offer.
struct Twin {
    std::string key, id;
    std::string answers[2];  // what each server answered to the request sent to both
};

// Sends `fields(twin)` to both servers at the same moment, for every twin at once; the answers
// go into the twins. A request answered "try again" is sent again, as the game does; returns how
// many were.
int sendToBothAtOnce(TwoServers& t, std::vector<Twin>& twins, const std::function<Fields(const Twin&)>& fields) {
    std::atomic<int> ready{0};
    std::atomic<int> busy{0};
    std::vector<std::thread> senders;
    for (std::size_t server : {0u, 1u}) {
        senders.emplace_back([&, server] {
            std::vector<std::unique_ptr<HttpClient>> clients;
            for (std::size_t i = 0; i < twins.size(); ++i) clients.push_back(std::make_unique<HttpClient>(t.url(server)));
            std::vector<std::thread> each;
            ++ready;
            while (ready.load() < 2) std::this_thread::yield();
            for (std::size_t i = 0; i < twins.size(); ++i) {
                each.emplace_back([&, i] {
                    for (int attempt = 0; attempt < 5; ++attempt) {
                        twins[i].answers[server] = clients[i]->post("actions/game.php", fields(twins[i])).body;
                        if (twins[i].answers[server].find("\"code\":22") == std::string::npos) break;
                        ++busy;
                    }
                });
            }
            for (auto& th : each) th.join();
        });
    }
    for (auto& th : senders) th.join();
    return busy.load();
}

std::vector<Twin> signUpTwins(TwoServers& t, int count) {
    std::vector<Twin> twins(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        HttpClient http(t.url(static_cast<std::size_t>(i % 2)));
        const std::string name = "twin" + std::to_string(i);
        twins[static_cast<std::size_t>(i)].key =
            http.post("actions/user.php", {{"action", "signup"}, {"username", name}, {"email_address", ""},
                                           {"password", "pw123456"}, {"password_confirm", "pw123456"}, {"version", "1.0"}})
                .body;
        EXPECT_EQ(twins[static_cast<std::size_t>(i)].key.size(), 32u);
    }
    return twins;
}

// A cheater sends one paid request to both servers at the same moment, for many games at once:
// each is paid for once and answered alike, and no balance goes below what was paid.
TEST_F(TwoServers, AnUndoSentToBothServersAtOnceIsPaidOnce) {
    std::vector<Twin> twins = signUpTwins(*this, 12);
    for (std::size_t i = 0; i < twins.size(); ++i) {
        Twin& g = twins[i];
        HttpClient http(url(i % 2));
        const json started = http.post("actions/game.php", {{"action", "newgame"}, {"user_key", g.key}}).doc();
        g.id = std::to_string(static_cast<long long>(started.getObject("data").getNumber("gameId")));
        http.post("actions/game.php", {{"action", "getnumber"}, {"user_key", g.key}, {"game_id", g.id}, {"tile", "1"}});
        const json loss =
            http.post("actions/game.php", {{"action", "getnumber"}, {"user_key", g.key}, {"game_id", g.id}, {"tile", "2"}}).doc();
        ASSERT_EQ(loss.getObject("data").getString("status"), "L") << loss.stringify();
    }
    sendToBothAtOnce(*this, twins, [](const Twin& g) { return Fields{{"action", "undo"}, {"user_key", g.key}, {"game_id", g.id}}; });
    HttpClient check(url(0));
    for (const Twin& g : twins) {
        EXPECT_EQ(g.answers[0], g.answers[1]);
        EXPECT_NE(g.answers[0].find("\"undos\":2"), std::string::npos) << g.answers[0];
        const json info = check.post("actions/user.php", {{"action", "userinfo"}, {"user_key", g.key}}).doc();
        EXPECT_EQ(info.getNumber("undo_buttons"), 2) << g.key;  // 3 - 1, charged once
    }
}

// One new-game chain sent to both servers at once makes one game, which both answers name.
TEST_F(TwoServers, ANewGameSentToBothServersAtOnceMakesOneGame) {
    std::vector<Twin> twins = signUpTwins(*this, 12);
    sendToBothAtOnce(*this, twins, [](const Twin& g) {
        return Fields{{"action", "newgame"}, {"user_key", g.key}, {"request_key", "chain-1"}};
    });
    StorageOptions o;
    o.readConnections = 1;
    auto storage = openStorage(db.url(), o);
    for (const Twin& g : twins) {
        EXPECT_EQ(g.answers[0], g.answers[1]);
        EXPECT_NE(g.answers[0].find("\"gameId\""), std::string::npos) << g.answers[0];
    }
    std::int64_t games = 0;
    storage->read([&](StoreTx& tx) { games = tx.scalar("SELECT COUNT(*) FROM games"); });
    EXPECT_EQ(games, static_cast<std::int64_t>(twins.size()));
    storage->close();
}

// Many players each send one request to both servers at once, so each server's batch holds all
// of them in the order they happened to arrive there. Were the batches run in arrival order, two
// of them would lock the same players' rows in opposite orders and wait on each other until
// PostgreSQL broke the deadlock (after its deadlock_timeout, answering one "try again"); run in
// one order, the later batch only waits for the earlier one's commit.
TEST_F(TwoServers, PlayersSentToBothServersAtOnceNeverDeadlock) {
    std::vector<Twin> twins = signUpTwins(*this, 16);
    for (int round = 0; round < 4; ++round) {
        const std::string chain = "round-" + std::to_string(round);
        const int busy = sendToBothAtOnce(*this, twins, [&](const Twin& g) {
            return Fields{{"action", "newgame"}, {"user_key", g.key}, {"request_key", chain}};
        });
        EXPECT_EQ(busy, 0) << "round " << round;
        for (const Twin& g : twins) {
            EXPECT_EQ(g.answers[0], g.answers[1]);
            EXPECT_NE(g.answers[0].find("\"gameId\""), std::string::npos) << g.answers[0];
        }
    }
}

// Players in pairs, each of whom has challenged the other: every player answers the challenge
// they were sent on one server while their challenger answers theirs on the other, all at once.
// A decline pays the challenger back, so each answer locks both players' rows, and the two of a
// pair take them from opposite ends: without one order for every write they deadlock, and the
// database breaks that only after its deadlock timeout (a second) with a "try again". Then each
// adds the other as a friend at once, which writes the pair's two friend rows.
TEST_F(TwoServers, PlayersAnsweringEachOthersChallengesAtOnceNeverDeadlock) {
    constexpr int kPairs = 8, kUndos = 20, kWager = 3;
    std::vector<Twin> twins = signUpTwins(*this, 2 * kPairs);
    servers[0]->storage().write([&](StoreTx& tx) {
        tx.exec("UPDATE users SET undos = ?", {static_cast<std::int64_t>(kUndos)});
        for (std::size_t i = 0; i < twins.size(); ++i) {
            twins[i].id = std::to_string(tx.scalar("SELECT id FROM users WHERE username_lc = ?", {"twin" + std::to_string(i)}));
        }
    });
    auto user = [&](std::size_t server, const Fields& fields) {
        return HttpClient(url(server)).post("actions/user.php", fields).body;
    };
    auto undosOf = [&](const Twin& t) {
        std::int64_t n = -1;
        servers[1]->storage().read([&](StoreTx& tx) { n = tx.scalar("SELECT undos FROM users WHERE id = ?", {std::stoll(t.id)}); });
        return n;
    };
    // Every twin's request (on the server of its index) at the same moment; a bound on a stall,
    // not a speed goal: one deadlock alone costs a second.
    auto atOnce = [&](const std::function<Fields(std::size_t)>& fields) {
        std::vector<std::string> answers(twins.size());
        std::atomic<int> ready{0};
        std::vector<std::thread> senders;
        const auto began = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < twins.size(); ++i) {
            senders.emplace_back([&, i] {
                HttpClient http(url(i % 2));
                ++ready;
                while (ready.load() < static_cast<int>(twins.size())) std::this_thread::yield();
                answers[i] = http.post("actions/user.php", fields(i)).body;
            });
        }
        for (auto& th : senders) th.join();
        EXPECT_LT(std::chrono::steady_clock::now() - began, 900ms) << fields(0)[0].second;
        return answers;
    };
    for (const char* answer : {"challenge_decline", "challenge_accept"}) {
        // sent[i]: the challenge twin i sent to its partner.
        std::vector<std::string> sent(twins.size());
        for (std::size_t i = 0; i < twins.size(); ++i) {
            const Twin& partner = twins[i ^ 1];
            sent[i] = user(i % 2, {{"action", "challenge_request"}, {"userkey", twins[i].key}, {"opponent_id", partner.id},
                                   {"undo_wager", std::to_string(kWager)}});
            ASSERT_NE(sent[i], "0") << answer;
        }
        const std::vector<std::string> answers = atOnce([&](std::size_t i) {
            return Fields{{"action", answer}, {"userkey", twins[i].key}, {"challenge_id", sent[i ^ 1]}};
        });
        const bool accepting = std::string_view(answer) == "challenge_accept";
        for (std::size_t i = 0; i < twins.size(); ++i) {
            ASSERT_NE(answers[i].find(accepting ? "\"ACTIVE\"" : "\"DECLINED\""), std::string::npos)
                << answer << " of twin " << i << ": " << answers[i];
            // Declined: every wager went back. Accepted: each holds its own wager and its partner's.
            EXPECT_EQ(undosOf(twins[i]), accepting ? kUndos - 2 * kWager : kUndos) << answer << " of twin " << i;
        }
    }
    // Adding each other as friends writes the pair's two friend rows from opposite ends.
    std::vector<std::string> codes(twins.size());
    servers[0]->storage().read([&](StoreTx& tx) {
        for (std::size_t i = 0; i < twins.size(); ++i) {
            codes[i] = tx.one("SELECT referral_code FROM users WHERE id = ?", {std::stoll(twins[i].id)})->text(0);
        }
    });
    const std::vector<std::string> added = atOnce([&](std::size_t i) {
        return Fields{{"action", "add_friend"}, {"user_key", twins[i].key}, {"code", codes[i ^ 1]}};
    });
    for (std::size_t i = 0; i < twins.size(); ++i) {
        // The later of a pair finds the friendship made already.
        EXPECT_TRUE(added[i].find("\"data\"") != std::string::npos || added[i].find("already your friend") != std::string::npos)
            << "add_friend of twin " << i << ": " << added[i];
    }
    servers[1]->storage().read([&](StoreTx& tx) {
        EXPECT_EQ(tx.scalar("SELECT COUNT(*) FROM friends"), static_cast<std::int64_t>(twins.size()));
    });
}

// Requests nobody answered for seven days, met on both servers at once by every player's user
// record and by both servers' periodic pass: each wager comes back once, and no record shows a
// request expired beside a balance that still lacks its wager.
TEST_F(TwoServers, AnExpiryMetOnBothServersAtOnceIsRefundedOnce) {
    constexpr std::int64_t kUndos = 5;
    std::vector<Twin> twins = signUpTwins(*this, 8);
    servers[0]->storage().write([&](StoreTx& tx) {
        tx.exec("UPDATE users SET undos = ?", {kUndos});
        for (std::size_t i = 0; i < twins.size(); ++i) {
            twins[i].id = std::to_string(tx.scalar("SELECT id FROM users WHERE username_lc = ?", {"twin" + std::to_string(i)}));
        }
    });
    // Each twin challenges its partner for 1 undo and is challenged back.
    for (std::size_t i = 0; i < twins.size(); ++i) {
        const std::string sent = HttpClient(url(i % 2)).post("actions/user.php", {{"action", "challenge_request"}, {"userkey", twins[i].key},
                                                                                 {"opponent_id", twins[i ^ 1].id}, {"undo_wager", "1"}})
                                     .body;
        ASSERT_NE(sent, "0");
    }
    clock->advance(7LL * 24 * 3600 * 1000);

    std::vector<std::string> records[2];
    for (auto& r : records) r.resize(twins.size());
    std::atomic<int> ready{0};
    const int senders = 2 * static_cast<int>(twins.size()) + 2;
    std::vector<std::thread> threads;
    for (std::size_t server : {0u, 1u}) {
        for (std::size_t i = 0; i < twins.size(); ++i) {
            threads.emplace_back([&, server, i] {
                HttpClient http(url(server));
                ++ready;
                while (ready.load() < senders) std::this_thread::yield();
                records[server][i] = http.post("actions/user.php", {{"action", "userinfo"}, {"user_key", twins[i].key}}).body;
            });
        }
        threads.emplace_back([&, server] {
            ++ready;
            while (ready.load() < senders) std::this_thread::yield();
            servers[server]->tick();
        });
    }
    for (auto& th : threads) th.join();

    for (std::size_t i = 0; i < twins.size(); ++i) {
        for (std::size_t server : {0u, 1u}) {
            const json record = json::JSONParse(records[server][i]);
            const json active = record.getObject("challenges").getArray("active");
            ASSERT_EQ(active.length(), 2u) << records[server][i];
            for (std::size_t k = 0; k < active.length(); ++k) {
                EXPECT_EQ(active.value(k).getString("reason"), "EXPIRED") << "swept before the record was read";
                EXPECT_EQ(active.value(k).getString("status"), "DECLINED");
            }
            EXPECT_EQ(record.getNumber("undo_buttons"), kUndos) << "twin " << i << " on server " << server;
        }
    }
    for (std::size_t server : {0u, 1u}) servers[server]->tick();
    servers[1]->storage().read([&](StoreTx& tx) {
        EXPECT_EQ(tx.scalar("SELECT COUNT(*) FROM users WHERE undos = ?", {kUndos}), static_cast<std::int64_t>(twins.size()))
            << "every wager came back once, and later passes gave nothing more";
        EXPECT_EQ(tx.scalar("SELECT COUNT(*) FROM challenges WHERE status = 'EXPIRED'"), static_cast<std::int64_t>(twins.size()));
    });
}

std::string toBase64(const unsigned char* bytes, std::size_t size) {
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.pop_back();
    return text;
}

// A portrait uploaded to one server is served by the other, which has a data folder of its own;
// replacing it on the other removes the first from both.
TEST_F(TwoServers, APortraitUploadedToOneServerIsServedByTheOther) {
    ASSERT_GE(sodium_init(), 0);
    const std::vector<Twin> twins = signUpTwins(*this, 1);
    auto upload = [&](std::size_t server, unsigned char shade) {
        const std::vector<unsigned char> png = encodeRgbaPng(std::vector<unsigned char>(24 * 24 * 4, shade), 24, 24);
        HttpClient http(url(server));
        const json answer = http.post("actions/user.php", {{"action", "profile_image"},
                                                            {"userkey", twins[0].key},
                                                            {"image", toBase64(png.data(), png.size())}})
                                .doc();
        EXPECT_EQ(answer.getString("status"), "success") << answer.stringify();
        const std::string address = answer.getString("message");
        return address.substr(address.find("portraits/"));
    };
    auto fetch = [&](std::size_t server, const std::string& path) { return HttpClient(url(server)).get(path); };

    const std::string first = upload(0, 40);
    const Reply there = fetch(0, first), elsewhere = fetch(1, first);
    ASSERT_EQ(elsewhere.status, 200);
    EXPECT_EQ(elsewhere.body, there.body);
    const auto picture =
        decodePortrait(toBase64(reinterpret_cast<const unsigned char*>(elsewhere.body.data()), elsewhere.body.size()));
    ASSERT_TRUE(std::holds_alternative<Portrait>(picture));
    EXPECT_EQ(std::get<Portrait>(picture).width, 24u);

    const std::string second = upload(1, 200);
    EXPECT_EQ(fetch(0, second).status, 200);
    EXPECT_EQ(fetch(0, first).status, 404) << "the replaced portrait is gone from every server";
    EXPECT_EQ(fetch(1, first).status, 404);
}

std::string holderOf(Storage& storage) {
    std::string holder;
    storage.read([&](StoreTx& tx) {
        if (auto r = tx.one("SELECT holder, expires_ms FROM leases WHERE name = 'periodic'")) holder = r->text(0);
    });
    return holder;
}

std::int64_t feedStamp(const std::string& url) {
    HttpClient http(url);
    const Reply r = http.get("cron/payload.json");
    return r.status == 200 ? static_cast<std::int64_t>(r.doc().getNumber("timestamp")) : -1;
}

// The holder is killed without warning while it regenerates the feeds every second: the other
// server takes the lease over and regenerates them within the lease time.
TEST_F(SharedServers, KilledHolderIsReplacedWithinTheLease) {
    ChildServer a((dir.path() / "a").string(), db.url(), &quick);
    ChildServer b((dir.path() / "b").string(), db.url(), &quick);
    auto storage = openTestStorage(db);
    std::string holder;
    for (int i = 0; i < 50 && holder.empty(); ++i) {
        holder = holderOf(*storage);
        if (holder.empty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(holder.empty());
    const bool aHolds = holder.rfind(std::to_string(a.pid()) + "-", 0) == 0;
    ChildServer& survivor = aHolds ? b : a;
    ASSERT_TRUE(aHolds || holder.rfind(std::to_string(b.pid()) + "-", 0) == 0) << holder;
    const std::string survivorPrefix = std::to_string(survivor.pid()) + "-";

    std::this_thread::sleep_for(1500ms);  // mid-feed: it regenerates every second
    (aHolds ? a : b).kill();
    const auto killed = std::chrono::steady_clock::now();
    const std::int64_t killedSecond = SystemClock().nowMs() / 1000;

    bool replaced = false;
    while (std::chrono::steady_clock::now() - killed < 8s) {
        if (holderOf(*storage).rfind(survivorPrefix, 0) == 0 && feedStamp(survivor.url()) > killedSecond) {
            replaced = true;
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    ASSERT_TRUE(replaced) << "no server took the lease over";
    // The lease (2 s) lapses, the next check (a quarter second) takes it and regenerates at once;
    // the rest is slack for a loaded machine.
    EXPECT_LT(took.count(), 2000 + 250 + 1500) << took.count() << " ms";
    storage->close();
}

}  // namespace
}  // namespace zorvex::server::testing
