/*
 * Tests the session state that Game keeps in static members: the payload, the names and counters,
 * the loaded settings and the events raised when they change. The fixture installs an in-memory
 * preference store, resets Game and then counts each event, so a test can check both a value and
 * how often its change was announced. The undo count stays silent when it is set to the value it
 * already has, while the other setters raise even for a repeated value. The last tests follow
 * settings from first load through saving to complete deletion.
 */
#include "game/session/game.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/settings/preference_keys.h"
#include "platform/memory_preferences.h"

namespace zorvex {

namespace {


class Session : public ::testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<MemoryPreferences>();
        // The plain pointer is taken before the move, since owned is empty afterwards. The
        // installed store belongs to Preferences, and the tests only look into it through prefs.
        prefs = owned.get();
        Preferences::install(std::move(owned));
        AppSettings::SetAssetsFolder(std::string(ZORVEX_SOURCE_DIR) + "/assets");
        // Game's state is static and outlives a test, so it is reset on both sides. Here the reset
        // comes before the subscriptions, which keeps anything it might raise out of the counters.
        Game::ResetState();
        // The handlers capture this, so their subscriptions must not outlive the fixture. Holding
        // the tokens in a member ties the two together.
        tokens += Game::OnNameUpdate.subscribe([this] { ++names; });
        tokens += Game::OnPointsUpdate.subscribe([this] { ++points; });
        tokens += Game::OnCoinsUpdate.subscribe([this] { ++coins; });
        tokens += Game::OnUndoUpdate.subscribe([this] { ++undos; });
        tokens += Game::OnPortraitUpdate.subscribe([this] { ++portraits; });
    }
    void TearDown() override { Game::ResetState(); }

    static Payload withUser(std::int32_t undoButtons) {
        Payload p;
        p.user.emplace();
        p.user->id = 8;
        p.user->undo_buttons = undoButtons;
        return p;
    }
    // One sum over the five counters lets a test assert that nothing was raised at all.
    int total() const { return names + points + coins + undos + portraits; }

    MemoryPreferences* prefs = nullptr;
    EventTokens tokens;
    int names = 0, points = 0, coins = 0, undos = 0, portraits = 0;
};

}  // namespace

// Creating the payload on first read is silent and does not count as being online, and the undo
// count reads 0 while there is no user.
TEST_F(Session, PayloadIsCreatedEmptyOnFirstReadAndKept) {
    EXPECT_FALSE(Game::online());
    Payload& first = Game::payload();
    EXPECT_FALSE(first.user);
    EXPECT_FALSE(first.game);
    first.game.emplace();
    EXPECT_TRUE(Game::payload().game);  // the same record, not a new one per read
    EXPECT_EQ(&Game::payload(), &first);
    EXPECT_EQ(Game::userUndos(), 0);
    EXPECT_EQ(total(), 0);
}

// Only a user followed by a user with the same count is silent. Going from no user to no user
// still raises, although userUndos reads 0 both times, so comparing the reported counts alone
// would not satisfy this table.
TEST_F(Session, ReplacingThePayloadRaisesTheUndoEventUnlessTheCountIsKept) {
    struct Step {
        const char* name;
        std::optional<std::int32_t> userUndos;  // nullopt: a payload without a user
        int raised;
    };
    const Step steps[] = {
        {"first payload, no user", std::nullopt, 1},
        {"a user arrives", 3, 1},
        {"same count", 3, 0},
        {"new count", 4, 1},
        {"no user again", std::nullopt, 1},
        {"still no user", std::nullopt, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // Each step starts from the payload the previous one left, so their order matters. Only
        // the counter is cleared.
        undos = 0;
        Game::setPayload(s.userUndos ? withUser(*s.userUndos) : Payload{});
        EXPECT_EQ(undos, s.raised);
        EXPECT_EQ(Game::online(), s.userUndos.has_value());
        EXPECT_EQ(Game::userUndos(), s.userUndos.value_or(0));
    }
}

TEST_F(Session, UndoCountChangesOnlyWithAUserAndRaisesOnlyOnARealChange) {
    Game::setUserUndos(5);  // nobody signed in: nothing changes
    EXPECT_EQ(Game::userUndos(), 0);
    EXPECT_FALSE(Game::online());
    EXPECT_EQ(undos, 0);

    Game::setPayload(withUser(2));
    // Replacing the payload raises the undo event too, so the counter is cleared before the setter
    // is measured.
    undos = 0;
    Game::setUserUndos(2);
    EXPECT_EQ(undos, 0);
    // No count in this test is -1, so a handler that never ran cannot be mistaken for one that
    // read a value.
    std::int32_t seen = -1;
    auto watch = Game::OnUndoUpdate.subscribe([&] { seen = Game::userUndos(); });
    Game::setUserUndos(7);
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(seen, 7);  // raised after the value is stored
    EXPECT_EQ(Game::payload().user->undo_buttons, 7);
}

TEST_F(Session, NamesPreferTheSocialNameAndEverySetterRaises) {
    Game::setUsername("gamer");
    EXPECT_EQ(Game::username(), "gamer");
    Game::setFbUsername("Social Name");
    EXPECT_EQ(Game::username(), "Social Name");
    Game::setUsername("renamed");
    EXPECT_EQ(Game::username(), "Social Name");
    Game::setFbUsername("");
    EXPECT_EQ(Game::username(), "renamed");
    // Four setter calls give four raises, including the one to "renamed", which left the displayed
    // name unchanged behind the social name.
    EXPECT_EQ(names, 4);

    for (int i = 0; i < 2; ++i) {  // the same value twice still raises twice
        Game::setUserPoints(120);
        Game::setUserCoins(0);
        Game::setUserPortrait("p.png");
    }
    EXPECT_EQ(points, 2);
    EXPECT_EQ(coins, 2);
    EXPECT_EQ(portraits, 2);
    EXPECT_EQ(Game::userPoints(), 120);
    EXPECT_EQ(Game::userPortrait(), "p.png");
}

TEST_F(Session, SettingsLoadOnFirstUseAndSaveOnlyWhenLoaded) {
    Game::Save();
    EXPECT_TRUE(prefs->saved().empty());  // nothing loaded, nothing written

    // The key must be in the store before the first call to settings(), because that call loads it
    // and later calls return the same object.
    prefs->setString(prefs::USER_KEY, "0123456789abcdef0123456789abcdef");
    EXPECT_FALSE(Game::settingsLoaded());
    EXPECT_EQ(Game::settings().userKey, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(&Game::settings(), &Game::settings());

    Game::settings().undoTutorialDone = true;
    Game::Save();
    // The flag is stored as the integer 1, not as a boolean, and the untouched user key is written
    // along with it.
    EXPECT_EQ(prefs->saved().at(std::string(prefs::UNDO_TUTORIAL)), MemoryPreferences::Value(1));
    EXPECT_EQ(prefs->saved().at(std::string(prefs::USER_KEY)),
              MemoryPreferences::Value(std::string("0123456789abcdef0123456789abcdef")));
}

TEST_F(Session, DeleteAllEmptiesEverythingAndRaisesNothing) {
    prefs->setString(prefs::USER_KEY, "feedfacefeedfacefeedfacefeedface");
    prefs->setString(prefs::WELCOMED, "true");
    prefs->setInt(prefs::TUTORIAL, 1);
    // Saving first gives the durable copy something to lose. Otherwise the check that saved() is
    // empty would pass without any deletion.
    prefs->save();
    Game::settings();
    Game::setPayload(withUser(3));
    Game::userID = 8;
    Game::fbUserID = "fb-1";
    Game::fbAccessToken = "token";
    Game::data.gameID = "55";
    Game::data.challengeID = "9";
    Game::setUsername("n");
    Game::setFbUsername("f");
    Game::setUserPoints(10);
    Game::setUserCoins(2);
    Game::setUserPortrait("p");
    // The setters above have already raised events, so silence is measured against this total and
    // not against 0.
    const int before = total();

    Game::DeleteAll();

    EXPECT_EQ(total(), before);
    EXPECT_FALSE(Game::online());
    EXPECT_FALSE(Game::data.gameID);
    EXPECT_FALSE(Game::data.challengeID);
    EXPECT_EQ(Game::userID, 0);
    EXPECT_FALSE(Game::fbUserID);
    EXPECT_FALSE(Game::fbAccessToken);
    EXPECT_EQ(Game::username(), "");
    EXPECT_EQ(Game::userPoints(), 0);
    EXPECT_EQ(Game::userCoins(), 0);
    EXPECT_EQ(Game::userPortrait(), "");
    EXPECT_TRUE(prefs->values().empty());
    EXPECT_TRUE(prefs->saved().empty());  // the deletion is durable

    EXPECT_FALSE(Game::settingsLoaded());  // loaded afresh on next use, without the old key
    // A different key shows that the settings are read again from the store. A cached object would
    // still hold the old one.
    prefs->setString(prefs::USER_KEY, "0000000000000000000000000000000a");
    EXPECT_EQ(Game::settings().userKey, "0000000000000000000000000000000a");
}

}  // namespace zorvex
