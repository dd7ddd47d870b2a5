// The HTTP front under the floods a hostile client can send, over loopback: slow request heads,
// huge bodies, too many connections, a login flood; and its limits apart from the network.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "server/http/front.h"
#include "server/http/rate_limiter.h"
#include "tests/server/server_fixture.h"

namespace zorvex::server::testing {
namespace {

using SteadyClock = std::chrono::steady_clock;

double msSince(SteadyClock::time_point t) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - t).count();
}

// A bare TCP connection to the server, for requests no well-behaved client would send.
class RawSocket {
public:
    explicit RawSocket(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~RawSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool connected() const { return connected_; }
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // What arrives within `ms` (until the peer closes, or `until` has been seen).
    std::string receive(int ms, std::string_view until = {}) {
        std::string got;
        const auto end = SteadyClock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()).count();
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(0, left))) != 1) break;
            char buf[4096];
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) {
                closedByPeer_ = true;
                break;
            }
            got.append(buf, static_cast<std::size_t>(n));
            if (!until.empty() && got.find(until) != std::string::npos) break;
        }
        return got;
    }
    // The server has closed this connection (checked without waiting).
    bool closedByPeer() {
        if (!closedByPeer_) receive(0);
        return closedByPeer_;
    }

private:
    int fd_;
    bool connected_ = false;
    bool closedByPeer_ = false;
};

std::string get(const std::string& path) { return "GET /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

class HttpFrontTest : public ServerTest {
protected:
    void configure(ServerConfig& c) override {
        c.requestTimeout = 2;
        c.bodyLimit = 1 << 20;
        c.threads = 16;
    }
    int port() const { return server_->port(); }

    // Another player's "userinfo" over and over while `attack` runs; the slowest answer, in ms.
    double slowestUserinfoWhile(const std::string& key, const std::function<bool()>& attackRunning, std::vector<double>& all) {
        HttpClient other(server_->baseUrl());
        double slowest = 0;
        while (attackRunning()) {
            const auto t0 = SteadyClock::now();
            const Reply r = other.post("actions/user.php", {{"action", "userinfo"}, {"user_key", key}});
            const double ms = msSince(t0);
            EXPECT_EQ(r.status, 200) << r.body;
            EXPECT_TRUE(r.doc().has("username")) << r.body;
            all.push_back(ms);
            slowest = std::max(slowest, ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return slowest;
    }
    static double median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
        return v[v.size() / 2];
    }
};

// Slowloris: 70 connections each sending one byte of a request head at a time never finish a
// request. They hold no thread, so other players are answered as usual throughout, and each is
// closed at the request deadline although its bytes keep coming.
TEST_F(HttpFrontTest, SlowHeadsStallNobodyAndAreCutAtTheDeadline) {
    const std::string key = signUp("steady");
    const std::string head = "POST /actions/user.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Padding: " + std::string(64, 'p');
    std::vector<std::unique_ptr<RawSocket>> slow;
    for (int i = 0; i < 70; ++i) {
        slow.push_back(std::make_unique<RawSocket>(port()));
        ASSERT_TRUE(slow.back()->connected());
    }
    std::atomic<bool> attacking{true};
    std::atomic<int> stillOpenAfterDeadline{0};
    std::thread attacker([&] {
        const auto start = SteadyClock::now();
        // A byte every 500 ms on every connection for 3.5 s: past the 2 s deadline.
        for (std::size_t i = 0; i < 7; ++i) {
            for (auto& s : slow) s->send(head.substr(i, 1));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
        EXPECT_GT(msSince(start), 3000.0);
        for (auto& s : slow) {
            if (!s->closedByPeer()) ++stillOpenAfterDeadline;
        }
        attacking = false;
    });
    std::vector<double> latencies;
    const double slowest = slowestUserinfoWhile(key, [&] { return attacking.load(); }, latencies);
    attacker.join();
    EXPECT_EQ(stillOpenAfterDeadline.load(), 0);
    EXPECT_GE(latencies.size(), 20u);
    // Without the front's fix every request thread sat on a slow head and this took seconds.
    EXPECT_LT(slowest, 1000.0);
    std::printf("[ figures  ] slow heads: %zu userinfo answers during the attack, median %.2f ms, slowest %.2f ms\n",
                latencies.size(), median(latencies), slowest);
}

// A body over the limit is refused from its Content-Length, before any of it is read; one that
// gives no length (chunked) is refused as soon as it passes the limit.
TEST_F(HttpFrontTest, OversizedBodiesAreRefusedWithoutReadingThem) {
    RawSocket declared(port());
    ASSERT_TRUE(declared.send("POST /actions/user.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 104857600\r\n\r\n"));
    const auto t0 = SteadyClock::now();
    const std::string answer = declared.receive(5000, "\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
    EXPECT_LT(msSince(t0), 2000.0);  // not the request deadline: no byte of the body was awaited
    declared.receive(3000);
    EXPECT_TRUE(declared.closedByPeer());

    RawSocket chunked(port());
    ASSERT_TRUE(chunked.send("POST /actions/user.php HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
                             "Content-Type: application/x-www-form-urlencoded\r\n\r\n"));
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
    for (int i = 0; i < 17 && chunked.send(chunk); ++i) {
    }
    const std::string refused = chunked.receive(5000, "\r\n\r\n");
    EXPECT_EQ(refused.rfind("HTTP/1.1 413", 0), 0u) << refused.substr(0, 200);

    // The server goes on answering, and the same body within the limit is read.
    const Reply fine = user({{"action", "userinfo"}, {"user_key", signUp("after")}, {"pad", std::string(500000, 'a')}});
    EXPECT_EQ(fine.status, 200);
}

// Expect: 100-continue (curl sends it for a large body) is answered so the body follows.
TEST_F(HttpFrontTest, ContinueIsAnsweredBeforeTheBody) {
    const std::string key = signUp("patient");
    const std::string body = "action=userinfo&user_key=" + key;
    RawSocket s(port());
    ASSERT_TRUE(s.send("POST /actions/user.php HTTP/1.1\r\nHost: 127.0.0.1\r\nExpect: 100-continue\r\n"
                       "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n"));
    EXPECT_EQ(s.receive(2000, "\r\n\r\n").rfind("HTTP/1.1 100 Continue", 0), 0u);
    ASSERT_TRUE(s.send(body));
    const std::string answer = s.receive(2000, "\"username\":\"patient\"");
    EXPECT_NE(answer.find("\"username\":\"patient\""), std::string::npos) << answer;
}

class CappedConnectionsTest : public HttpFrontTest {
protected:
    void configure(ServerConfig& c) override {
        HttpFrontTest::configure(c);
        c.connectionsPerAddress = 5;
    }
};

// One address may hold only so many connections; past that a connection is answered 503 and
// closed at once, and one freed makes room again.
TEST_F(CappedConnectionsTest, ConnectionsPastTheCapAreRefused) {
    std::vector<std::unique_ptr<RawSocket>> held;
    for (int i = 0; i < 5; ++i) {
        held.push_back(std::make_unique<RawSocket>(port()));
        ASSERT_TRUE(held.back()->send(get("cron/payload.json")));
        ASSERT_EQ(held.back()->receive(2000, "\r\n\r\n").rfind("HTTP/1.1 200", 0), 0u) << i;  // admitted, kept alive
    }
    RawSocket extra(port());
    extra.send(get("cron/payload.json"));
    EXPECT_EQ(extra.receive(2000).rfind("HTTP/1.1 503", 0), 0u);
    EXPECT_TRUE(extra.closedByPeer());

    held.pop_back();
    bool servedAgain = false;
    for (int attempt = 0; attempt < 50 && !servedAgain; ++attempt) {
        RawSocket again(port());
        again.send(get("cron/payload.json"));
        servedAgain = again.receive(2000, "\r\n\r\n").rfind("HTTP/1.1 200", 0) == 0;
        if (!servedAgain) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(servedAgain);
}

class LoginFloodTest : public HttpFrontTest {
protected:
    void configure(ServerConfig& c) override {
        HttpFrontTest::configure(c);
        c.passwordHash = "interactive";  // the real cost of a hash
        c.hashThreads = 2;
        c.hashQueue = 4;
        c.connectionsPerAddress = 400;
        // The sign-in throttle would stop this flood before it reaches the hashes (its own tests
        // show that); here every wrong password is hashed, so the pool itself is what holds.
        c.loginFreeFailures = 1000000;
        c.loginLockFailures = 1000000;
        c.loginAddressLockFailures = 1000000;
    }
};

// 250 connections of wrong passwords: the hashes queue on their own threads, the flood past the
// queue is told "busy, try again" at once, and another player's "userinfo" is answered as usual.
TEST_F(LoginFloodTest, WrongPasswordFloodDoesNotStarveOthers) {
    const std::string victim = signUp("victim", "right password");
    const std::string other = signUp("bystander", "another password");
    const std::string body = "action=login&username=victim&password=wrong";
    const std::string request = "POST /actions/user.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                std::to_string(body.size()) + "\r\n\r\n" + body;
    std::vector<std::unique_ptr<RawSocket>> flood;
    for (int i = 0; i < 250; ++i) {
        flood.push_back(std::make_unique<RawSocket>(port()));
        ASSERT_TRUE(flood.back()->connected());
    }
    std::atomic<bool> flooding{true};
    int busy = 0, refused = 0;
    std::thread attacker([&] {
        // Each connection sends a login, reads its answer and sends the next, for 3 s.
        std::vector<std::string> pending(flood.size());
        for (auto& s : flood) s->send(request);
        const auto start = SteadyClock::now();
        while (msSince(start) < 3000) {
            for (std::size_t i = 0; i < flood.size(); ++i) {
                pending[i] += flood[i]->receive(0);
                const auto end = pending[i].find("\r\n\r\n");
                if (end == std::string::npos) continue;
                const auto lengthAt = pending[i].find("Content-Length: ");
                const std::size_t length = std::stoul(pending[i].substr(lengthAt + 16));
                if (pending[i].size() < end + 4 + length) continue;
                const std::string answer = pending[i].substr(end + 4, length);
                pending[i].erase(0, end + 4 + length);
                if (answer.find("busy") != std::string::npos) ++busy;
                else if (answer == "invalid username or password") ++refused;
                else ADD_FAILURE() << answer;
                flood[i]->send(request);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        flooding = false;
    });
    std::vector<double> latencies;
    const double slowest = slowestUserinfoWhile(other, [&] { return flooding.load(); }, latencies);
    attacker.join();
    EXPECT_GT(busy, 0);
    EXPECT_GT(refused, 0);
    // It was 6 to 8 s with the hashes in the request threads; the bound leaves room for a machine
    // of two cores, both of them hashing.
    EXPECT_LT(slowest, 2000.0);
    std::printf("[ figures  ] login flood: %d wrong passwords checked, %d told busy; %zu userinfo answers, median %.2f ms, "
                "slowest %.2f ms\n",
                refused, busy, latencies.size(), median(latencies), slowest);
    flood.clear();

    // The flood is over: once the hashes it queued are done, the right password signs in (a
    // client told "busy" tries again).
    Reply login;
    for (int attempt = 0; attempt < 50; ++attempt) {
        login = user({{"action", "login"}, {"username", "victim"}, {"password", "right password"}});
        if (login.body.find("busy") == std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(login.body.size(), 32u) << login.body;
}

// Behind a trusted balancer each client counts as the address the balancer appended last to
// X-Forwarded-For: its own request rate, and no loopback pages for a client from elsewhere (the
// balancer itself is on loopback). What a client writes into the header itself changes nothing.
class ForwardedClientTest : public HttpFrontTest {
protected:
    void configure(ServerConfig& c) override {
        HttpFrontTest::configure(c);
        c.trustedProxies = {trusted_};
        c.rateAddress = 1;
        c.rateAddressBurst = 2;
    }
    // The status of a GET sent with `forwarded` as X-Forwarded-For (none when empty).
    int status(const std::string& path, const std::string& forwarded) {
        RawSocket s(port());
        std::string head = "GET /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!forwarded.empty()) head += "X-Forwarded-For: " + forwarded + "\r\n";
        s.send(head + "\r\n");
        const std::string got = s.receive(3000);
        return got.size() > 12 && got.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(got.substr(9, 3)) : -1;
    }
    std::string trusted_ = "127.0.0.1";
};

TEST_F(ForwardedClientTest, TheBalancersClientIsCountedAndCheckedAsItself) {
    // Two requests of burst each, per forwarded client; the third is over the rate.
    for (const char* client : {"203.0.113.7", "198.51.100.2"}) {
        EXPECT_EQ(status("cron/payload.json", client), 200) << client;
        EXPECT_EQ(status("cron/payload.json", std::string("10.0.0.1, ") + client), 200) << client;
        EXPECT_EQ(status("cron/payload.json", client), 429) << client;
    }
    // A client from elsewhere never reaches a loopback page, whatever it put first in the header;
    // nor does a request the balancer names nobody for.
    EXPECT_EQ(status("dev/outbox?phone=5551234567", "127.0.0.1, 192.0.2.9"), 404);
    EXPECT_EQ(status("dev/outbox?phone=5551234567", ""), 404);
    EXPECT_EQ(status("dev/outbox?phone=5551234567", "not an address"), 404);
    EXPECT_EQ(status("dev/outbox?phone=5551234567", "127.0.0.1"), 200);  // a client on this machine
}

// From a peer that is no trusted balancer the header is the client's own word: ignored.
class UntrustedForwardedTest : public ForwardedClientTest {
protected:
    void configure(ServerConfig& c) override {
        trusted_ = "192.0.2.1";
        ForwardedClientTest::configure(c);
    }
};

TEST_F(UntrustedForwardedTest, TheHeaderOfAnyOtherPeerIsIgnored) {
    EXPECT_EQ(status("dev/outbox?phone=5551234567", "192.0.2.9"), 200);  // still this machine
    EXPECT_EQ(status("cron/payload.json", "203.0.113.7"), 200);
    EXPECT_EQ(status("cron/payload.json", "198.51.100.2"), 429);  // one bucket: the real peer's
}

// Dev mode on an address other than loopback is refused at start, before anything listens.
TEST(HttpFrontStart, DevModeOffLoopbackIsRefusedAtStart) {
    TempDir dir;
    ServerConfig config;
    config.dataDir = (dir.path() / "data").string();
    config.devMode = true;
    config.address = "0.0.0.0";
    GameServer server(config);
    EXPECT_THROW(server.start(), ConfigError);
}

// The front's own limits, apart from the network.
class FrontLimits : public ::testing::Test {
protected:
    void SetUp() override {
        config_.rateAddress = 1;
        config_.rateAddressBurst = 3;
        config_.rateAccount = 1;
        config_.rateAccountBurst = 2;
        router_.action("actions/user.php", "ping", AnswerStyle::Status, [](const ActionRequest&) { return Answer::success(); });
        router_.action("actions/user.php", "echo", AnswerStyle::Text,
                       [](const ActionRequest& r) { return Answer::text("<" + r.form.get("v").value_or("-") + ">"); });
        router_.devPage("dev/outbox", [](const PageRequest&) { return Answer::text("codes"); });
        front_ = std::make_unique<Front>(config_, router_);
    }
    Answer post(std::string_view body, std::string_view peer, std::string_view type = "application/x-www-form-urlencoded") {
        return front_->answer(FrontRequest{"POST", "/actions/user.php", type, body, peer, false});
    }

    ServerConfig config_;
    Router router_;
    std::unique_ptr<Front> front_;
};

TEST_F(FrontLimits, RequestRatesPerAddressAndPerAccount) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(post("action=ping", "198.51.100.1").status, 200) << i;
    const Answer refused = post("action=ping", "198.51.100.1");
    EXPECT_EQ(refused.status, 429);
    // In the form the action answers in, with its own code.
    const json doc = json::JSONParse(refused.body);
    EXPECT_EQ(doc.getString("status"), "error");
    EXPECT_EQ(doc.getNumber("code"), ERROR_TRY_AGAIN);
    EXPECT_EQ(post("action=echo&v=1", "198.51.100.1").body.rfind("invalid: ", 0), 0u);
    EXPECT_EQ(post("action=ping", "198.51.100.2").status, 200);  // another address

    // One key from many addresses: its own limit, under either field name.
    EXPECT_EQ(post("action=ping&user_key=k1", "203.0.113.1").status, 200);
    EXPECT_EQ(post("action=ping&userkey=k1", "203.0.113.2").status, 200);
    EXPECT_EQ(post("action=ping&user_key=k1", "203.0.113.3").status, 429);
    EXPECT_EQ(post("action=ping&user_key=k2", "203.0.113.4").status, 200);
}

TEST_F(FrontLimits, DevPagesAnswerOnlyOnLoopback) {
    EXPECT_EQ(front_->answer(FrontRequest{"GET", "/dev/outbox?phone=5551234567", "", "", "127.0.0.1", true}).body, "codes");
    EXPECT_EQ(front_->answer(FrontRequest{"GET", "/dev/outbox?phone=5551234567", "", "", "198.51.100.9", false}).status, 404);
    EXPECT_EQ(front_->answer(FrontRequest{"GET", "/dev/%6Futbox", "", "", "198.51.100.9", false}).status, 404);
}

TEST_F(FrontLimits, FormsAreDecodedAsBefore) {
    struct Case {
        std::string_view body, type, answer;
    };
    const std::vector<Case> cases = {
        {"action=echo&v=a+b%2Bc%3D", "application/x-www-form-urlencoded", "<a b+c=>"},
        {"v=%zz%4&action=echo", "application/x-www-form-urlencoded", "<%zz%4>"},
        {"action=echo&&=x&v", "", "<>"},
        {"--XY\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\necho\r\n--XY\r\n"
         "Content-Disposition: form-data; name=\"v\"; filename=\"v.txt\"\r\nContent-Type: text/plain\r\n\r\nline 1\r\nline 2\r\n--XY--\r\n",
         "multipart/form-data; boundary=XY", "<line 1\r\nline 2>"},
        {"--XY\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\necho", "multipart/form-data; boundary=XY", "{\"code\":1"},
        {"whatever", "multipart/form-data", "{\"code\":1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string peer = "192.0.2." + std::to_string(++n);  // each case its own rate
        EXPECT_EQ(post(c.body, peer, c.type).body.substr(0, c.answer.size()), c.answer) << c.body;
    }
    EXPECT_EQ(front_->answer(FrontRequest{"POST", "/actions/none.php", "", "action=echo", "192.0.2.50", false}).status, 404);
    EXPECT_EQ(front_->answer(FrontRequest{"PUT", "/actions/user.php", "", "action=echo", "192.0.2.51", false}).status, 404);
}

TEST(RateLimiter, RefillsAtItsRateAndForgetsIdleKeys) {
    RateLimiter limiter(10, 5, 16);
    const auto t0 = RateLimiter::Clock::time_point{} + std::chrono::hours(1);
    int allowed = 0;
    for (int i = 0; i < 20; ++i) allowed += limiter.allow("a", t0);
    EXPECT_EQ(allowed, 5);
    EXPECT_FALSE(limiter.allow("a", t0 + std::chrono::milliseconds(50)));
    EXPECT_TRUE(limiter.allow("a", t0 + std::chrono::milliseconds(110)));  // one token back after 100 ms
    // A flood of distinct keys keeps the table bounded.
    for (int i = 0; i < 1000; ++i) limiter.allow("k" + std::to_string(i), t0 + std::chrono::seconds(1));
    EXPECT_LE(limiter.keys(), 17u);
    EXPECT_TRUE(RateLimiter(0, 1).allow("x"));  // 0: no limit
}

}  // namespace
}  // namespace zorvex::server::testing
