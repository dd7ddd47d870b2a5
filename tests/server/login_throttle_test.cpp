#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/server/server_fixture.h"

namespace zorvex::server::testing {
namespace {

constexpr const char* kRefused = "invalid username or password";

class LoginThrottling : public ServerTest {
protected:
    std::string login(const std::string& name, const std::string& password) {
        return user({{"action", "login"}, {"username", name}, {"password", password}}).body;
    }
    static bool throttled(const std::string& answer) {
        return answer.find("invalid") != std::string::npos && answer.find("too many failed sign-ins") != std::string::npos;
    }
};

// Guessing one account's password: five free tries, then delays that double, and a lock-out
// after 30 failures that even the right password does not pass until the window is over.
TEST_F(LoginThrottling, GuessesAtOneNameSlowDownAndLockOut) {
    const std::string key = signUp("alice", "correct horse");
    int guesses = 0;
    auto guess = [&] { return login("ALICE", "guess " + std::to_string(++guesses)); };
    for (int i = 0; i < 5; ++i) ASSERT_EQ(guess(), kRefused) << guesses;
    // The sixth try has to wait a second, the seventh two.
    EXPECT_TRUE(throttled(login("alice", "correct horse")));
    clock_->advance(1000);
    ASSERT_EQ(guess(), kRefused);
    clock_->advance(1000);
    EXPECT_TRUE(throttled(guess()));
    --guesses;  // a refused try is not a guess
    clock_->advance(1000);
    ASSERT_EQ(guess(), kRefused);
    while (guesses < 30) {
        clock_->advance(60'000);  // the longest delay
        ASSERT_EQ(guess(), kRefused) << guesses;
    }
    // The 31st: refused whatever the password, and the account's key is untouched.
    clock_->advance(60'000);
    EXPECT_TRUE(throttled(guess()));
    const std::string locked = login("alice", "correct horse");
    EXPECT_TRUE(throttled(locked)) << locked;
    EXPECT_TRUE(userinfo(key).has("id"));
    // Other names are not locked out by it.
    const std::string bob = signUp("bob", "bob-password");
    EXPECT_EQ(login("bob", "bob-password").size(), 32u);
    // After the window (counted from the last failure) the right password works.
    clock_->advance(900'000 - 60'000 - 1);
    EXPECT_TRUE(throttled(login("alice", "correct horse")));
    clock_->advance(1);
    const std::string fresh = login("alice", "correct horse");
    ASSERT_EQ(fresh.size(), 32u) << fresh;
    EXPECT_EQ(userinfo(fresh).getString("username"), "alice");
}

class AddressThrottling : public LoginThrottling {
protected:
    void configure(ServerConfig& c) override {
        c.loginFreeFailures = 100;  // no delays: this is about the address's lock-out
        c.loginAddressLockFailures = 12;
    }
};

// Spraying one guess at each of many names from one address locks the address out, and signing
// in to an account of one's own between guesses does not reset the count.
TEST_F(AddressThrottling, GuessesAcrossNamesFromOneAddressLockItOut) {
    signUp("alice", "correct horse");
    signUp("mallory", "mallory-pass");
    for (int i = 0; i < 11; ++i) ASSERT_EQ(login("name" + std::to_string(i), "guess"), kRefused) << i;
    ASSERT_EQ(login("mallory", "mallory-pass").size(), 32u);
    ASSERT_EQ(login("name11", "guess"), kRefused);
    EXPECT_TRUE(throttled(login("alice", "correct horse")));
    EXPECT_TRUE(throttled(login("mallory", "mallory-pass")));
    clock_->advance(900'000);
    EXPECT_EQ(login("alice", "correct horse").size(), 32u);
}

class ParallelGuesses : public LoginThrottling {
protected:
    void configure(ServerConfig& c) override { c.loginFreeFailures = 3; }
};

// Twenty guesses sent at once (the clock stands still) get exactly the three free tries: a try
// counts from the moment it is let through, not when its hash has been checked.
TEST_F(ParallelGuesses, CannotSlipPastTheCount) {
    signUp("alice", "correct horse");
    std::atomic<int> checked{0}, refused{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 20; ++i) {
        threads.emplace_back([&, i] {
            HttpClient http(server_->baseUrl());
            const std::string r =
                http.post("actions/user.php", {{"action", "login"}, {"username", "alice"}, {"password", "g" + std::to_string(i)}})
                    .body;
            if (r == kRefused) ++checked;
            if (throttled(r)) ++refused;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(checked.load(), 3);
    EXPECT_EQ(refused.load(), 17);
}

}  // namespace
}  // namespace zorvex::server::testing
