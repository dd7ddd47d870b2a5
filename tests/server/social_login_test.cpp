/*
 * Signs tokens with token(), sends them through the social_login action and checks the reply, the
 * user record and the number of rows in users. The server and the tests share kSocialKey, and
 * lifetimes count from the fixture's clock, so each test decides whether a token's signature and
 * expiry hold. A successful reply carries a user_key, which userinfo() then turns into the stored
 * record. Refusals are also checked in the database, where an account made by mistake would show.
 */
#include <gtest/gtest.h>

#include "net/records/error_codes.h"
#include "net/records/social_token.h"
#include "server/storage/storage.h"
#include "tests/server/server_fixture.h"

namespace zorvex::server::testing {
namespace {

constexpr const char* kSocialKey = "social-network-test-key-0123456789";

class SocialLogin : public ServerTest {
protected:
    void configure(ServerConfig& c) override { c.socialKey = kSocialKey; }

    // The expiry is the fixture's clock plus lifeMs: 0 gives a token that ends at this very
    // moment, -1 one that ended a millisecond ago. Passing another key gives a signature made
    // without the server's secret.
    std::string token(const std::string& id, const std::string& name = "Ada Lovelace",
                      const std::string& email = "ada@example.com", std::int64_t lifeMs = 3600 * 1000,
                      const std::string& key = kSocialKey) {
        return social::signSocialToken({id, name, email, clock_->nowMs() + lifeMs}, key);
    }
    json socialLogin(const std::string& accessToken) {
        return user({{"action", "social_login"}, {"access_token", accessToken}, {"version", "1.0"}}).doc();
    }
    // Reads the table itself, so an account left behind by a refused sign-in is counted even
    // though the reply says nothing of it.
    std::int64_t accountCount() {
        std::int64_t n = 0;
        server_->storage().read([&](StoreTx& tx) { n = tx.scalar("SELECT COUNT(*) FROM users", {}, 0); });
        return n;
    }
};

TEST_F(SocialLogin, AnHonestTokenCreatesTheAccountOnceAndSignsItInAfterwards) {
    const json first = socialLogin(token("100000000000007"));
    ASSERT_EQ(first.getString("status"), "success") << first.getString("message");
    EXPECT_EQ(first.getString("new_account"), "1");
    const std::string key = first.getString("user_key");
    // Must run before the second sign-in, which makes this key unusable; the id kept here later
    // proves that both sign-ins reached one account.
    const json info = userinfo(key);
    EXPECT_EQ(info.getString("username"), "Ada Lovelace");
    EXPECT_EQ(info.getString("email_address"), "ada@example.com");

    // The returning player (a fresh token, another e-mail on the network): the same account, a new key.
    const json again = socialLogin(token("100000000000007", "Ada", "ada@other.example"));
    ASSERT_EQ(again.getString("status"), "success");
    EXPECT_EQ(again.getString("new_account"), "0");
    EXPECT_NE(again.getString("user_key"), key);
    EXPECT_EQ(userinfo(again.getString("user_key")).getString("id"), info.getString("id"));
    EXPECT_EQ(accountCount(), 1);
    // The old key was replaced by the sign-in.
    EXPECT_EQ(userinfo(key).getNumber("code"), protocol::ERROR_USER_NOT_SIGNED);
}

TEST_F(SocialLogin, ATakenOrUnusableNameGivesAGeneratedOneToChoose) {
    // Takes the name that token() uses by default, so the new social account cannot have it.
    signUp("Ada Lovelace");
    const json r = socialLogin(token("100000000000008"));
    ASSERT_EQ(r.getString("status"), "success");
    const json info = userinfo(r.getString("user_key"));
    // Not chosen: the record shows the (empty) phone, so the game asks for a user name.
    EXPECT_EQ(info.getString("username"), info.getString("phone_number"));
}

TEST_F(SocialLogin, ForgedExpiredAndMalformedTokensAreRefusedWithNothingCreated) {
    socialLogin(token("100000000000009"));  // the victim's account
    const std::int64_t before = accountCount();
    std::string tampered = token("100000000000009");
    // Swaps one character for a different one. The test for 'A' guarantees a change; always
    // writing 'A' could leave the token genuine.
    tampered[3] = tampered[3] == 'A' ? 'B' : 'A';
    // The first rows name an account that exists, so accepting one would sign in without raising
    // the count; the status and user_key checks catch that. "expires now" has a new id and a
    // lifetime of 0: an expiry equal to the clock is already too late.
    const struct {
        const char* what;
        std::string accessToken;
    } cases[] = {
        {"signed with another key", token("100000000000009", "x", "e@x", 3600 * 1000, "a key of someone else's")},
        {"tampered payload", tampered},
        {"expired", token("100000000000009", "Ada Lovelace", "ada@example.com", -1)},
        {"expires now", token("100000000000010", "Ada Lovelace", "ada@example.com", 0)},
        {"not a token", "100000000000009"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        const json r = socialLogin(c.accessToken);
        EXPECT_NE(r.getString("status"), "success") << c.what;
        EXPECT_FALSE(r.has("user_key")) << c.what;
        // An empty token only has to fail without giving a key; its error code is left open.
        if (!c.accessToken.empty()) {
            EXPECT_EQ(r.getNumber("code"), protocol::ERROR_SOCIAL_NOT_VERIFIED) << c.what;
        }
    }
    EXPECT_EQ(accountCount(), before);
}

class SocialLoginWithoutKey : public SocialLogin {
protected:
    // Replaces the inherited override, which would set kSocialKey.
    void configure(ServerConfig& c) override { c.socialKey.clear(); }
};

TEST_F(SocialLoginWithoutKey, NoTokenIsAcceptedWhenTheServerHasNoKey) {
    const json r = socialLogin(social::signSocialToken({"1", "n", "e@x", kStartMs + 60000}, kSocialKey));
    EXPECT_EQ(r.getNumber("code"), protocol::ERROR_SOCIAL_NOT_VERIFIED);
    EXPECT_EQ(accountCount(), 0);
}

}  // namespace
}  // namespace zorvex::server::testing
