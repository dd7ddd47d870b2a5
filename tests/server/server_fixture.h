#pragma once
// A reference server on 127.0.0.1 (a free port, a temporary data folder, a clock the test moves)
// and a small libcurl client that speaks to it as the game does: form POSTs and GETs. Like a
// browser it follows redirects and keeps cookies (the game's actions use neither).
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <strings.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/records/ad_reward.h"
#include "platform/json/json.h"
#include "server/accounts/code_sender.h"
#include "server/core/clock.h"
#include "server/core/services.h"
#include "server/main/game_server.h"
#include "tests/server/temp_dir.h"

namespace zorvex::server::testing {

// 2026-12-22 15:00 in New York.
inline constexpr std::int64_t kStartMs = 1797969600000;

using Fields = std::vector<std::pair<std::string, std::string>>;

inline constexpr const char* kTestAdRewardKey = "test-ad-reward-key";

// The reward callback the sandbox ad network signs for `userId` (what the client forwards with
// "free_undo" and "rewarded_ad_complete"), under `key`.
inline Fields signedAdReward(std::int64_t userId, const std::string& transaction, const std::string& unit = "rewarded-1",
                             std::int64_t timeMs = kStartMs, const std::string& key = kTestAdRewardKey) {
    const ads::AdReward reward{std::to_string(userId), unit, transaction, timeMs};
    return {{"ad_unit", unit},
            {"transaction_id", transaction},
            {"reward_time", std::to_string(timeMs)},
            {"signature", ads::signAdReward(reward, key)}};
}

// `fields` followed by `more`.
inline Fields concat(Fields fields, const Fields& more) {
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}

struct Reply {
    long status = 0;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // of the last answer
    json doc() const { return json::JSONParse(body); }
    // The first value of a header (name compared without case), or empty.
    std::string header(std::string_view name) const {
        for (const auto& [n, v] : headers)
            if (n.size() == name.size() && strncasecmp(n.c_str(), name.data(), name.size()) == 0) return v;
        return {};
    }
};

class HttpClient {
public:
    explicit HttpClient(std::string base) : base_(std::move(base)), curl_(curl_easy_init()) {
        curl_easy_setopt(curl_, CURLOPT_COOKIEFILE, "");  // cookies kept in memory
    }

    // false: a redirect is answered as it is (its Location and Set-Cookie are read by the test).
    void followRedirects(bool follow) { follow_ = follow; }
    // Sent as the Cookie header with every request from now on, instead of the kept cookies
    // (empty: the kept ones again).
    void setCookie(std::string cookie) { cookie_ = std::move(cookie); }
    ~HttpClient() { curl_easy_cleanup(curl_); }
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    Reply post(const std::string& path, const Fields& fields) {
        std::string body;
        for (const auto& [k, v] : fields) {
            if (!body.empty()) body += '&';
            body += escape(k) + "=" + escape(v);
        }
        return postRaw(path, body);
    }

    Reply postRaw(const std::string& path, const std::string& body) {
        reset(path);
        curl_easy_setopt(curl_, CURLOPT_POST, 1L);
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        return perform();
    }

    Reply get(const std::string& path) {
        reset(path);
        curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
        return perform();
    }

private:
    std::string escape(const std::string& s) {
        char* e = curl_easy_escape(curl_, s.c_str(), static_cast<int>(s.size()));
        std::string out = e ? e : "";
        curl_free(e);
        return out;
    }
    void reset(const std::string& path) {
        url_ = base_ + path;
        curl_easy_setopt(curl_, CURLOPT_URL, url_.c_str());
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(curl_, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &HttpClient::write);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &received_);
        curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &HttpClient::header);
        curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &headers_);
        curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, follow_ ? 1L : 0L);
        curl_easy_setopt(curl_, CURLOPT_COOKIE, cookie_.empty() ? nullptr : cookie_.c_str());
        if (!cookie_.empty()) curl_easy_setopt(curl_, CURLOPT_COOKIELIST, "ALL");
        received_.clear();
        headers_.clear();
    }
    Reply perform() {
        Reply r;
        const CURLcode rc = curl_easy_perform(curl_);
        if (rc != CURLE_OK) {
            r.status = -1;
            r.body = curl_easy_strerror(rc);
            return r;
        }
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &r.status);
        r.body = received_;
        r.headers = headers_;
        return r;
    }
    static size_t header(char* data, size_t size, size_t n, void* out) {
        auto& list = *static_cast<std::vector<std::pair<std::string, std::string>>*>(out);
        std::string line(data, size * n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        if (line.rfind("HTTP/", 0) == 0) list.clear();  // a new answer (after a redirect)
        else if (auto colon = line.find(':'); colon != std::string::npos)
            list.emplace_back(line.substr(0, colon), line.substr(line.find_first_not_of(' ', colon + 1) == std::string::npos ? line.size() : line.find_first_not_of(' ', colon + 1)));
        return size * n;
    }
    static size_t write(char* data, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
    }

    std::string base_;
    CURL* curl_;
    std::string url_;
    std::string received_;
    std::vector<std::pair<std::string, std::string>> headers_;
    bool follow_ = true;
    std::string cookie_;
};

// One server per test, with its own folder, clock and client.
class ServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_shared<ManualClock>(kStartMs);
        ServerConfig config;
        config.dataDir = (dir_.path() / "data").string();
        config.passwordHash = "min";  // argon2id at its lowest cost keeps the tests fast
        config.threads = 8;
        config.devMode = true;
        config.adRewardKey = kTestAdRewardKey;
        // These tests spin as fast as a script does; the spin interval's own tests set it.
        config.minSpinIntervalMs = 0;
        // The tests play from one address far faster than any player: no request rates.
        config.rateAddress = 0;
        config.rateAccount = 0;
        configure(config);
        server_ = std::make_unique<GameServer>(config, clock_);
        server_->start();
        client_ = std::make_unique<HttpClient>(server_->baseUrl());
    }
    void TearDown() override {
        client_.reset();
        if (server_) server_->stop();
    }
    virtual void configure(ServerConfig&) {}

    Reply user(const Fields& f) { return client_->post("actions/user.php", f); }
    Reply game(const Fields& f) { return client_->post("actions/game.php", f); }
    Reply global(const Fields& f) { return client_->post("actions/global.php", f); }

    // A fresh account by user name; returns its key.
    std::string signUp(const std::string& name, const std::string& password = "secret-7") {
        const Reply r = user({{"action", "signup"}, {"username", name}, {"email_address", name + "@example.com"},
                              {"password", password}, {"password_confirm", password}, {"version", "1.0"}});
        EXPECT_EQ(r.body.size(), 32u) << r.body;
        return r.body;
    }

    json userinfo(const std::string& key) { return user({{"action", "userinfo"}, {"user_key", key}}).doc(); }

    // Deals numbers from `numbers` in order (then repeats its last one) instead of the random stream.
    void scriptNumbers(std::vector<int> numbers) {
        auto shared = std::make_shared<std::vector<int>>(std::move(numbers));
        server_->services().drawNumber = [shared](const std::string&, std::int64_t index) {
            const auto i = static_cast<std::size_t>(index);
            return i < shared->size() ? (*shared)[i] : shared->back();
        };
    }

    TempDir dir_;
    std::shared_ptr<ManualClock> clock_;
    std::unique_ptr<GameServer> server_;
    std::unique_ptr<HttpClient> client_;
};

}  // namespace zorvex::server::testing
