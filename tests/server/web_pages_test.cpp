#include <gtest/gtest.h>

#include <string>

#include "tests/server/social_server.h"

namespace zorvex::server {
namespace {

class WebPagesTest : public SocialServerTest {
protected:
    // A game of `key`; `won` makes it a won round, with the instant jackpot unless `jackpot` is false
    // (a round won with an undo or a speed play).
    std::int64_t newGame(const std::string& key, bool won, bool jackpot = true) {
        const json g = http_->post("actions/game.php", {{"action", "newgame"}, {"user_key", key}}).doc();
        const auto id = static_cast<std::int64_t>(g.getObject("data").getNumber("gameId"));
        if (won) {
            server_->storage().write([&](StoreTx& tx) {
                tx.exec("UPDATE games SET state = 'W', jackpot = ? WHERE id = ?", {static_cast<std::int64_t>(jackpot), id});
            });
        }
        return id;
    }
    // A live claim-page session of `key`'s player (opened through a won game of theirs).
    std::string othersSessionCookie(const std::string& key) {
        HttpClient c(server_->baseUrl());
        c.followRedirects(false);
        const std::string setCookie = c.get(claimUrl(key, newGame(key, true))).header("Set-Cookie");
        EXPECT_NE(setCookie, "");
        return setCookie.substr(0, setCookie.find(';'));
    }
    std::string claimUrl(const std::string& key, std::int64_t game) {
        return "user/?key=" + key + "&action=payment_update&type=win&game_id=" + std::to_string(game);
    }
};

TEST_F(WebPagesTest, HelpPagesAreHtml) {
    const char* pages[][2] = {{"game-rules.php", "Game Rules"}, {"help.php", "Questions &amp; Support"},
                              {"terms.php", "Terms &amp; Conditions"}, {"actions/terms.php", "Terms &amp; Conditions"},
                              {"faqs.php", "FAQ"}};
    for (const auto& p : pages) {
        const Reply r = http_->get(p[0]);
        EXPECT_EQ(r.status, 200) << p[0];
        EXPECT_NE(r.body.find(std::string("<h1>") + p[1] + "</h1>"), std::string::npos) << p[0];
    }
}

TEST_F(WebPagesTest, ClaimPageOpensOnlyForTheWinnersOwnWonGame) {
    const std::string key = signup("5125550100");
    const std::string other = signup("5125550101");
    rename(idOf(key), "<b>winner</b>");
    const std::int64_t won = newGame(key, true);
    const std::int64_t playing = newGame(key, false);
    const std::int64_t othersWin = newGame(other, true);

    const Reply page = http_->get(claimUrl(key, won));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("&lt;b&gt;winner&lt;/b&gt;"), std::string::npos) << "values are escaped";
    EXPECT_EQ(page.body.find("<b>winner</b>"), std::string::npos);
    EXPECT_NE(page.body.find("name=\"game_id\" value=\"" + std::to_string(won) + "\""), std::string::npos);

    const std::string refusedUrls[] = {
        claimUrl("0123456789abcdef0123456789abcdef", won),  // a key nobody has
        claimUrl(other, won),                               // another player's key
        claimUrl(key, playing),                             // a game not won
        claimUrl(key, othersWin),                           // someone else's win
        "user/?key=" + key + "&action=payment_update&type=win&game_id=x",
    };
    for (const std::string& url : refusedUrls) {
        const Reply r = http_->get(url);
        EXPECT_EQ(r.status, 403) << url;
        EXPECT_EQ(r.body.find("name=\"game_id\""), std::string::npos) << url;
    }

    // Sending the form stores the payment details, which the user record then carries.
    const Fields claim = {{"action", "payment_update"}, {"type", "win"},           {"key", key},
                          {"game_id", std::to_string(won)}, {"method", "paypal"}, {"paypal_email", "w@example.com"},
                          {"first_name", "Wyn"},            {"last_name", "Ner"}};
    const Reply sent = http_->post("actions/claim.php", claim);
    EXPECT_EQ(sent.status, 200);
    EXPECT_NE(sent.body.find("was received"), std::string::npos) << sent.body;
    // The page tells the game's in-app browser the chosen method.
    EXPECT_NE(sent.body.find("<span id=\"method\">PayPal</span>"), std::string::npos) << sent.body;
    const json record = user({{"action", "userinfo"}, {"user_key", key}}).doc();
    EXPECT_EQ(record.getString("payment_method"), "PayPal");
    EXPECT_EQ(record.getString("paypal_email_address"), "w@example.com");

    // A bank transfer needs an address to write to; the form comes back with the reason.
    Fields bank = claim;
    bank[4].second = "bank";
    bank[5].second = "";
    const Reply missing = http_->post("actions/claim.php", bank);
    EXPECT_NE(missing.body.find("class=\"error\""), std::string::npos) << missing.body;
    EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", key}}).doc().getString("payment_method"), "PayPal");

    Fields forged = claim;
    forged[2].second = other;
    EXPECT_EQ(http_->post("actions/claim.php", forged).status, 403);

    // A round won with an undo fills the board but wins no jackpot: the page says so and offers
    // no claim, and a claim sent anyway is refused and stores nothing.
    const std::string other2 = signup("5125550102");
    const std::int64_t plainWin = newGame(other2, true, false);
    const Reply plain = http_->get(claimUrl(other2, plainWin));
    EXPECT_EQ(plain.status, 200);
    EXPECT_NE(plain.body.find("did not win the instant jackpot"), std::string::npos) << plain.body;
    EXPECT_EQ(plain.body.find("name=\"game_id\""), std::string::npos);
    Fields plainClaim = claim;
    plainClaim[2].second = other2;
    plainClaim[3].second = std::to_string(plainWin);
    EXPECT_EQ(http_->post("actions/claim.php", plainClaim).status, 403);
    EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", other2}}).doc().getString("payment_method"), "");
}

// The game opens the claim page with the user key in the address; the page trades it for a
// session cookie at once, so the key stays out of the browser's history and Referer headers.
TEST_F(WebPagesTest, ClaimPageTradesTheKeyForASessionCookie) {
    const std::string key = signup("5125550300");
    const std::string other = signup("5125550301");
    const std::int64_t won = newGame(key, true);
    const std::int64_t othersWin = newGame(other, true);
    const std::string base = server_->baseUrl();

    HttpClient browser(base);
    browser.followRedirects(false);
    const Reply opened = browser.get(claimUrl(key, won));
    ASSERT_EQ(opened.status, 303) << opened.body;
    const std::string location = opened.header("Location");
    ASSERT_EQ(location.rfind(base + "user/?", 0), 0u) << location;
    EXPECT_EQ(location.find("key="), std::string::npos) << location;
    EXPECT_EQ(location.find(key), std::string::npos) << location;
    EXPECT_NE(location.find("game_id=" + std::to_string(won)), std::string::npos) << location;
    EXPECT_NE(location.find("action=payment_update"), std::string::npos) << location;
    const std::string setCookie = opened.header("Set-Cookie");
    EXPECT_NE(setCookie.find("HttpOnly"), std::string::npos) << setCookie;
    EXPECT_NE(setCookie.find("SameSite=Lax"), std::string::npos) << setCookie;
    EXPECT_NE(setCookie.find("Path=/"), std::string::npos) << setCookie;
    EXPECT_EQ(setCookie.find(key), std::string::npos) << "the cookie is not the key";
    const std::string cookie = setCookie.substr(0, setCookie.find(';'));
    const std::string page = location.substr(base.size());

    // A key that does not own the won game opens no session.
    const Reply refused = browser.get(claimUrl(other, won));
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.header("Set-Cookie"), "");

    const Fields claim = {{"action", "payment_update"},  {"type", "win"},          {"game_id", std::to_string(won)},
                          {"method", "paypal"},          {"paypal_email", "s@example.com"},
                          {"first_name", "Ses"},         {"last_name", "Sion"}};
    // Without the session, or with a made-up one, the page and the claim are refused and nothing
    // is stored.
    std::string altered = cookie;
    altered.back() = altered.back() == '0' ? '1' : '0';
    const std::string forgedCookies[] = {"", "zorvex_claim=" + std::string(64, '0'), altered,
                                         "zorvex_claim=" + key, "zorvex_claim="};
    for (const std::string& forged : forgedCookies) {
        HttpClient stranger(base);
        stranger.followRedirects(false);
        if (!forged.empty()) stranger.setCookie(forged);
        EXPECT_EQ(stranger.get(page).status, 403) << forged;
        const Reply sent = stranger.post("actions/claim.php", claim);
        EXPECT_EQ(sent.status, 403) << forged;
        EXPECT_EQ(sent.body.find("was received"), std::string::npos) << forged;
    }
    EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", key}}).doc().getString("payment_method"), "");

    // With the cookie the page works: the form carries no key, and sending it stores the claim.
    browser.setCookie(cookie);
    const Reply shown = browser.get(page);
    EXPECT_EQ(shown.status, 200);
    EXPECT_NE(shown.body.find("name=\"game_id\" value=\"" + std::to_string(won) + "\""), std::string::npos);
    EXPECT_EQ(shown.body.find(key), std::string::npos) << "the page does not carry the key";
    // The session is the player's, not a pass to other won games.
    EXPECT_EQ(browser.get("user/?action=payment_update&type=win&game_id=" + std::to_string(othersWin)).status, 403);
    const Reply sent = browser.post("actions/claim.php", claim);
    EXPECT_EQ(sent.status, 200) << sent.body;
    EXPECT_NE(sent.body.find("was received"), std::string::npos) << sent.body;
    EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", key}}).doc().getString("payment_method"), "PayPal");

    // The session ends after an hour.
    clock_->advance(61 * 60 * 1000);
    EXPECT_EQ(browser.get(page).status, 403);
}

// The daily prize page works only in the winner's session, opened the way the win claim page's is:
// the announcement's link carries the key once and the page trades it for the session cookie.
TEST_F(WebPagesTest, PrizePageClaimsADailyPrizeOnlyInTheWinnersSessionAndOnce) {
    const std::string key = signup("5125550200");
    const std::string other = signup("5125550201");
    const std::int64_t id = idOf(key);
    server_->storage().write([&](StoreTx& tx) {
        tx.exec("INSERT INTO winners (type, period, user_id, game_id, score, amount, claim_code, added_ms) "
                "VALUES ('daily', '2026-12-22', ?, 0, 120, '25.00', 'CLAIM0000001', 0)",
                {id});
    });
    EXPECT_NE(user({{"action", "userinfo"}, {"user_key", key}}).doc().getString("win"), "");
    const std::string base = server_->baseUrl();
    const std::string pageUrl = "user/index.php?type=win&claim_code=CLAIM0000001";
    const Fields claim = {{"action", "claim_prize"}, {"claim_code", "CLAIM0000001"}, {"method", "check"},
                          {"first_name", "Dee"},      {"last_name", "Lee"},            {"address", "1 Main St"},
                          {"zip_postal_code", "10001"}, {"country", "US"}};

    // Whoever holds only the link (or another player's session) sees no form and claims nothing.
    HttpClient stranger(base);
    stranger.followRedirects(false);
    EXPECT_EQ(stranger.get(pageUrl).status, 403);
    const Reply othersKey = stranger.get(pageUrl + "&key=" + other);
    EXPECT_EQ(othersKey.status, 403);
    EXPECT_EQ(othersKey.header("Set-Cookie"), "");
    HttpClient othersSession(base);
    othersSession.followRedirects(false);
    othersSession.setCookie(othersSessionCookie(other));
    for (HttpClient* c : {&stranger, &othersSession}) {
        const Reply sent = c->post("actions/claim.php", claim);
        EXPECT_EQ(sent.status, 403) << sent.body;
        EXPECT_EQ(c->get(pageUrl).body.find("name=\"claim_code\""), std::string::npos);
    }
    EXPECT_NE(user({{"action", "userinfo"}, {"user_key", key}}).doc().getString("win"), "") << "still unclaimed";
    EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", key}}).doc().getString("payment_method"), "")
        << "nothing stored";

    // The winner's key opens the session and leaves the address at once.
    HttpClient browser(base);
    browser.followRedirects(false);
    const Reply opened = browser.get(pageUrl + "&key=" + key);
    ASSERT_EQ(opened.status, 303) << opened.body;
    const std::string location = opened.header("Location");
    EXPECT_EQ(location.find(key), std::string::npos) << location;
    EXPECT_NE(location.find("claim_code=CLAIM0000001"), std::string::npos) << location;
    const std::string setCookie = opened.header("Set-Cookie");
    browser.setCookie(setCookie.substr(0, setCookie.find(';')));
    const Reply page = browser.get(location.substr(base.size()));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("$25.00"), std::string::npos);
    EXPECT_EQ(page.body.find(key), std::string::npos) << "the page does not carry the key";
    EXPECT_EQ(browser.get("user/index.php?type=win&claim_code=NOPE").status, 404);

    EXPECT_EQ(browser.post("actions/claim.php", claim).status, 200);
    EXPECT_EQ(user({{"action", "userinfo"}, {"user_key", key}}).doc().getString("win"), "");
    EXPECT_EQ(browser.post("actions/claim.php", claim).status, 404) << "a prize is claimed once";
    EXPECT_NE(browser.get(pageUrl).body.find("has been claimed"), std::string::npos);
}

}  // namespace
}  // namespace zorvex::server
