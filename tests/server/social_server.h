#pragma once
// A reference server on 127.0.0.1 with a clock the test moves, and a small form client over
// libcurl (one kept-alive connection), for the social, challenge, store and web tests.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/json/json.h"
#include "server/core/clock.h"
#include "server/core/game_server.h"
#include "server/storage/storage.h"
#include "tests/server/temp_dir.h"

namespace zorvex::server {

inline constexpr const char* kTestStoreKey = "test-sandbox-store-key";

struct Reply {
    long status = 0;
    std::string body;
    json doc() const { return json::JSONParse(body); }
};

using Fields = std::vector<std::pair<std::string, std::string>>;

class HttpClient {
public:
    explicit HttpClient(std::string base) : base_(std::move(base)), curl_(curl_easy_init()) {}
    ~HttpClient() { curl_easy_cleanup(curl_); }
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    Reply post(const std::string& path, const Fields& fields) {
        std::string body;
        for (const auto& [k, v] : fields) {
            if (!body.empty()) body += '&';
            body += escape(k) + '=' + escape(v);
        }
        curl_easy_reset(curl_);
        curl_easy_setopt(curl_, CURLOPT_POST, 1L);
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        return perform(path);
    }
    Reply get(const std::string& pathAndQuery) {
        curl_easy_reset(curl_);
        return perform(pathAndQuery);
    }
    std::string escape(const std::string& s) {
        char* e = curl_easy_escape(curl_, s.data(), static_cast<int>(s.size()));
        std::string out(e);
        curl_free(e);
        return out;
    }

private:
    static size_t collect(char* data, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
    }
    Reply perform(const std::string& path) {
        Reply r;
        const std::string url = base_ + path;
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &HttpClient::collect);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &r.body);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 30L);
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        const CURLcode rc = curl_easy_perform(curl_);
        EXPECT_EQ(rc, CURLE_OK) << curl_easy_strerror(rc) << " for " << path;
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &r.status);
        return r;
    }

    std::string base_;
    CURL* curl_;
};

class SocialServerTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kStartMs = 1766466000000;  // 2026-12-23 05:00 UTC, midnight in New York

    void SetUp() override {
        ServerConfig c;
        c.dataDir = (dir_.path() / "data").string();
        c.storeKey = kTestStoreKey;
        c.syncFull = false;
        c.threads = 8;
        c.passwordHash = "min";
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
