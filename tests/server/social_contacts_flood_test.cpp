// "send_contacts" with huge lists, as a hostile client sends them: they must not stall other
// players' games nor add rows without end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "tests/server/social_server.h"

namespace zorvex::server {
namespace {

class ContactsFloodTest : public SocialServerTest {
protected:
    void configure(ServerConfig& c) override {
        c.contactsPerRequest = 500;
        c.contactsPerAccount = 1200;
        c.threads = 32;
    }
    // `count` distinct numbers from `first` on, as the phone book sends them: about 1 MB for 40,000.
    static std::string contactList(int first, int count) {
        std::string text = "[";
        for (int i = 0; i < count; ++i) {
            char entry[64];
            std::snprintf(entry, sizeof entry, "%s{\"phone\":\"212%07d\"}", i ? "," : "", first + i);
            text += entry;
        }
        return text + "]";
    }
    std::int64_t rowsOf(std::int64_t sender) {
        std::int64_t n = -1;
        server_->storage().read(
            [&](StoreTx& tx) { n = tx.scalar("SELECT COUNT(*) FROM invited_phones WHERE sender_id = ?", {sender}); });
        return n;
    }
};

TEST_F(ContactsFloodTest, HugeListsAreCappedAndStallNobody) {
    const std::string flooder = signup("2125550100");
    const std::string player = signup("2125550101");
    const std::int64_t flooderId = idOf(flooder);
    setUndos(flooderId, 0);

    // One list: only its first 500 distinct numbers are recorded.
    const std::string first = contactList(0, 40000);
    ASSERT_GT(first.size(), 900000u);
    ASSERT_LT(first.size(), 1u << 20);
    EXPECT_EQ(user({{"action", "send_contacts"}, {"user_key", flooder}, {"contacts", first}}).body, "10");
    EXPECT_EQ(rowsOf(flooderId), 500);

    // 16 more at once, each of 40,000 new numbers, while another player starts games.
    std::atomic<bool> flooding{true};
    std::vector<std::thread> senders;
    for (int i = 0; i < 16; ++i) {
        senders.emplace_back([&, i] {
            HttpClient http(server_->baseUrl());
            const Reply r = http.post("actions/user.php", {{"action", "send_contacts"}, {"user_key", flooder},
                                                           {"contacts", contactList(100000 * (i + 1), 40000)}});
            EXPECT_EQ(r.body, "0") << "the day's ten undos were earned already";
        });
    }
    std::thread watcher([&] {
        for (auto& t : senders) t.join();
        flooding = false;
    });
    std::vector<double> latencies;
    while (flooding) {
        const auto t0 = std::chrono::steady_clock::now();
        const Reply r = http_->post("actions/game.php", {{"action", "newgame"}, {"user_key", player}});
        latencies.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        EXPECT_TRUE(r.doc().getObject("data").has("gameId")) << r.body;
    }
    watcher.join();
    ASSERT_FALSE(latencies.empty());
    std::sort(latencies.begin(), latencies.end());
    // It was 4 to 7 s while each list's 40,000 rows went in under the writer.
    EXPECT_LT(latencies.back(), 1000.0);
    std::printf("[ figures  ] contacts flood: %zu newgame answers during 16 lists of 40,000, median %.2f ms, slowest %.2f ms\n",
                latencies.size(), latencies[latencies.size() / 2], latencies.back());
    EXPECT_EQ(rowsOf(flooderId), 1200) << "the account's cap";
    EXPECT_EQ(undos(flooderId), 10);
}

}  // namespace
}  // namespace zorvex::server
