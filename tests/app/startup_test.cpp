/*
 * Covers what happens when the app starts or an account changes: a payload is installed into the
 * Game session and the preferences, the claim page is opened, invitation codes are read from
 * links, and a sign-up phone number is kept for one account. SetPayload handles the user record
 * and the feed separately, so either may be absent. Game and the preference store are
 * process-wide, and the fixture starts both afresh. It also records the name, points and portrait
 * events as text, so tests can check their order and content.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/settings/preference_keys.h"
#include "app/startup/deep_link_invite.h"
#include "app/startup/set_payload.h"
#include "app/startup/signup_phone.h"
#include "app/utils/claim_page.h"
#include "game/session/game.h"
#include "platform/clock.h"
#include "platform/engine.h"
#include "platform/json/mapper.h"
#include "platform/log.h"
#include "platform/memory_preferences.h"
#include "platform/sim/browser/headless_browser.h"

namespace zorvex {
namespace {

class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<MemoryPreferences>();
        // Taken before the move empties owned; the store is reached through this pointer from then
        // on.
        prefs = owned.get();
        Preferences::install(std::move(owned));
        Game::ResetState();
        // The handlers read the session instead of an event argument, so each entry shows what
        // Game held when its event was raised.
        tokens.push_back(Game::OnNameUpdate.subscribe([this] { events.push_back("name " + Game::username()); }));
        tokens.push_back(Game::OnPointsUpdate.subscribe([this] { events.push_back("points " + std::to_string(Game::userPoints())); }));
        tokens.push_back(Game::OnPortraitUpdate.subscribe([this] { events.push_back("portrait " + Game::userPortrait()); }));
    }
    void TearDown() override { Game::ResetState(); }

    // A payload with a feed of three zones and no user record, so installing it exercises the feed
    // alone.
    static Payload feedWithZones() {
        Payload p;
        p.game.emplace();
        p.game->timestamp = 1700000000;
        p.game->config.emplace();
        p.game->config->zones = {BonusZone{0, "Start", "", false, 0, 1, 0, 0}, BonusZone{10, "Double", "x2", false, 0, 2, 0, 0},
                                 BonusZone{33, "Rocket", "all", true, 0.5f, 0, 0, 0}};
        return p;
    }

    MemoryPreferences* prefs = nullptr;
    std::vector<std::string> events;
    // Declared after events, so the tokens are destroyed before the vector their handlers write
    // to.
    std::vector<EventToken> tokens;
};

TEST_F(Startup, SetPayloadInstallsTheUserRecordAndTheFeed) {
    Payload p = feedWithZones();
    p.user.emplace();
    FullUserPayload& u = *p.user;
    u.id = 42;
    u.username = "wyn";
    u.profile_image = "face.png";
    u.undo_buttons = 7;
    u.review_prompt = "1";
    u.version = "2.1";
    u.email_address = "w@example.com";
    u.updates = "new things";
    u.granted_free_undos = "3x";  // not a whole number: 0
    // The record carries several numbers as text; "1234" becomes 1234 points and the review prompt
    // "1" is stored as an integer.
    u.player_high_score = "1234";
    u.payment_method = "Bank";
    startup::SetPayload(p);

    EXPECT_EQ(Game::payload().user->username, "wyn");
    EXPECT_EQ(Game::userID, 42);
    EXPECT_EQ(Game::username(), "wyn");
    EXPECT_EQ(Game::userPoints(), 1234);
    EXPECT_EQ(Game::userPortrait(), "face.png");
    // Each event sees its own new value, in this order.
    EXPECT_EQ(events, (std::vector<std::string>{"name wyn", "points 1234", "portrait face.png"}));

    const std::pair<std::string_view, std::string> texts[] = {
        {prefs::USERNAME, "wyn"}, {prefs::VERSION, "2.1"}, {prefs::USER_EMAIL, "w@example.com"},
        {prefs::VERSION_UPDATES, "new things"}, {prefs::PAYMENT_METHOD, "Bank"}};
    for (const auto& [key, value] : texts) EXPECT_EQ(prefs->getString(key), value) << key;
    const std::pair<std::string_view, int> numbers[] = {
        {prefs::USER_ID, 42}, {prefs::REVIEW_PROMPT, 1}, {prefs::UNDO_BUTTONS, 7}, {prefs::GRANTED_FREE_UNDOS, 0}};
    // The fallback of -1 tells a stored 0, as for the free undos, from a key that was not written.
    for (const auto& [key, value] : numbers) EXPECT_EQ(prefs->getInt(key, -1), value) << key;

    // The stored feed reads back as the feed installed.
    const GamePayload stored = JsonMapper::fromText<GamePayload>(prefs->getString(prefs::GAME_PAYLOAD));
    EXPECT_EQ(stored.timestamp, 1700000000);
    // Must hold before config is dereferenced on the next line.
    ASSERT_TRUE(stored.config);
    EXPECT_EQ(stored.config->zones.size(), 3u);

    // An empty payment method keeps the one stored; a payload without a feed keeps the stored feed.
    Payload again;
    again.user = p.user;
    again.user->payment_method.clear();
    // Carries a user record and no feed, so both keeping rules are checked by one call.
    startup::SetPayload(again);
    EXPECT_EQ(prefs->getString(prefs::PAYMENT_METHOD), "Bank");
    EXPECT_EQ(JsonMapper::fromText<GamePayload>(prefs->getString(prefs::GAME_PAYLOAD)).timestamp, 1700000000);
}

TEST_F(Startup, ZoneListIsTheInstalledFeeds) {
    EXPECT_EQ(Game::bonusZones(), nullptr) << "no feed yet";
    Payload noConfig;
    // emplace creates the feed but leaves its configuration unset, a different case from having no
    // feed.
    noConfig.game.emplace();
    startup::SetPayload(noConfig);
    EXPECT_EQ(Game::bonusZones(), nullptr) << "a feed without its configuration has no zones";
    EXPECT_TRUE(events.empty()) << "no user record: the session's values stay";

    startup::SetPayload(feedWithZones());
    const auto* zones = Game::bonusZones();
    ASSERT_NE(zones, nullptr);
    ASSERT_EQ(zones->size(), 3u);
    EXPECT_EQ((*zones)[0].name, "Start");
    EXPECT_EQ((*zones)[1].score, 10);
    EXPECT_EQ((*zones)[2].name, "Rocket");

    // A new feed replaces the list.
    Payload next = feedWithZones();
    next.game->config->zones.pop_back();
    startup::SetPayload(next);
    // Asks for the list again, because the earlier pointer came from the feed that has just been
    // replaced.
    ASSERT_NE(Game::bonusZones(), nullptr);
    EXPECT_EQ(Game::bonusZones()->size(), 2u);
}

TEST_F(Startup, ClaimPageAddressIsLoggedWithTheKeyMasked) {
    SimClock clock;
    Engine engine(clock);
    auto browser = std::make_shared<sim::HeadlessBrowser>(engine);
    auto previous = InAppBrowser::install(browser);
    std::vector<std::string> lines;
    // The sink writes to a local vector by reference, so the previous sink has to be put back
    // before this test returns.
    auto sink = Log::setSink([&](LogLevel, std::string_view line) { lines.emplace_back(line); });

    const std::string key = "0123456789abcdef0123456789abcdef";
    Game::settings().server = "http://127.0.0.1:9/";
    Game::settings().userKey = key;
    Game::data.gameID = "77";
    const std::string address = ClaimPage::CurrentAddress();
    // The address itself carries the full key, since the page needs it; masking applies to what is
    // logged.
    EXPECT_EQ(address, "http://127.0.0.1:9/user/?key=" + key + "&action=payment_update&type=win&game_id=77");
    ClaimPage::Open(address);
    engine.runFor(0.1);  // the page load fails here (no HTTP client): that is logged too

    // The sink and browser are restored before the first ASSERT, which would leave the function at
    // once on failure.
    Log::setSink(sink);
    InAppBrowser::install(previous);
    // The browser was given the address with the real key, not the masked text.
    EXPECT_EQ(browser->opened(), std::vector<std::string>{address});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              "-------------OPEN URL http://127.0.0.1:9/user/?key=****&action=payment_update&type=win&game_id=77");
    for (const std::string& line : lines) EXPECT_EQ(line.find(key), std::string::npos) << line;
    EXPECT_GE(lines.size(), 2u) << "the browser's own failure line is there and masked too";
}

TEST(InviteLinks, TheInvitationCodeIsTheFirstInvitePartOfTheQuery) {
    // The query is split at commas, spaces around a part are dropped, and the name matches in any
    // case: " INVITE=Code7 " gives Code7. A name that merely begins with invite also counts, the
    // value runs from the first "=", and a "#" ends it. A link without a usable code gives empty
    // text.
    const struct {
        const char* link;
        const char* code;
    } cases[] = {
        {"zorvex://open?invite=ABC123", "ABC123"},
        {"https://example.com/join?utm=mail, INVITE=Code7 ,x=1", "Code7"},
        {"zorvex://open?invite=,invite=SECOND", "SECOND"},  // an empty code is no code
        {"zorvex://open?invited=1=X", "1=X"},               // after the first "="
        {"zorvex://open?code=ABC", ""},
        {"zorvex://open/invite=ABC", ""},  // no query
        {"zorvex://open?invite", ""},
        {"zorvex://open?invite=ABC#top", "ABC"},
    };
    for (const auto& c : cases) EXPECT_EQ(startup::InviteCodeFromLink(c.link), c.code) << c.link;
}


// The kept number is shown only to the account whose unverified record carries it, stays in the
// device's preferences durably, and goes with a change of the signed-in account.
TEST_F(Startup, TheSignupPhoneBelongsToTheAccountItWasKeptFor) {
    using startup::SignupPhone;
    // Builds a record with just the two fields that decide whether the number is shown.
    auto record = [](std::string number, std::string verified) {
        FullUserPayload r;
        r.phone_number = std::move(number);
        r.phone_verified = std::move(verified);
        return r;
    };
    const MemoryPreferences::Value number{std::string("5551234567")};
    AppSettings settings;  // the stored key and the preferences beside it; no asset needed
    settings.userKey = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    settings.Save();
    SignupPhone::remember("5551234567");
    // Checked first because at() throws when the key is missing.
    ASSERT_TRUE(prefs->saved().count("signup_phone"));
    EXPECT_EQ(prefs->saved().at("signup_phone"), number);
    // The number is offered back when the record holds the same number and marks it "0", not yet
    // verified.
    EXPECT_EQ(SignupPhone::prefillFor(record("5551234567", "0")), "5551234567");
    settings.undoTutorialDone = true;
    settings.Save();  // the same account saving its settings keeps it
    EXPECT_EQ(SignupPhone::prefillFor(record("5551234567", "0")), "5551234567");

    // Another account signs in on the device: the number is gone before its record is read.
    settings.userKey = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    // Saving a different user key is what drops the number, before any call to prefillFor.
    settings.Save();
    EXPECT_FALSE(prefs->saved().count("signup_phone"));
    EXPECT_EQ(SignupPhone::prefillFor(record("5551234567", "0")), "");

    // A record that does not bear the number out drops it.
    for (const FullUserPayload& r : {record("5551234567", "1"), record("5550000000", "0"), record("", "0")}) {
        // Kept anew in each round, because the previous round's prefillFor removed it.
        SignupPhone::remember("5551234567");
        EXPECT_EQ(SignupPhone::prefillFor(r), "") << r.phone_number << " verified " << r.phone_verified;
        EXPECT_FALSE(prefs->saved().count("signup_phone")) << r.phone_number << " verified " << r.phone_verified;
    }
    SignupPhone::remember("5551234567");
    // Signing out clears the number as a change of account does.
    settings.Delete();  // signed out
    EXPECT_FALSE(prefs->saved().count("signup_phone"));
}

}  // namespace
}  // namespace zorvex
