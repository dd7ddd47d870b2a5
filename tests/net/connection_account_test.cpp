// How the account exchanges read their answers, and the session expiry.
#include "app/settings/preference_keys.h"
#include "tests/net/connection_fixture.h"

namespace zorvex::testing {
namespace {

// Runs the account calls of Connection against a scripted local server and checks what reaches the
// callback, the session settings, the preferences and the recorded effects. Most tests are tables:
// a row scripts a reply for one path, starts one call with its own Calls, ticks the engine until
// the outcome shows and then compares. Settings, preferences and recorded effects outlive a row,
// so the loops restore whatever the next row relies on. Failures reach the user in two ways, as a
// message handed to the callback or as a recorded dialog, and the tests pin down which one
// applies.
const std::string kUpperKey = "0123456789ABCDEF0123456789ABCDEF";

// One row for the calls that answer with text. A nullopt is itself an expectation: without a
// message the response must carry none, and without data it must hold no payload of any type.
struct AnswerCase {
    const char* name;
    FakeReply reply;
    std::optional<std::string> message;  // expected message (nullopt: none)
    std::optional<std::string> data;     // expected text data (nullopt: none)
    std::string storedKey;               // the key stored afterwards
};

// Compares one finished call with its row. It is meant to run after settle, whose extra ticks let
// a second callback show up in the size check. A failing ASSERT here leaves only this helper, so
// the calling loop still goes on to its next row.
void expectCase(const AnswerCase& c, const Calls& calls) {
    ASSERT_EQ(calls.size(), 1u) << c.name;
    const ConnectionResponse& r = calls.only();
    EXPECT_EQ(r.message, c.message) << c.name;
    if (c.data) {
        // dataAs gives null when the payload is not text, so this has to hold before the next line
        // dereferences it.
        ASSERT_NE(r.dataAs<std::string>(), nullptr) << c.name;
        EXPECT_EQ(*r.dataAs<std::string>(), *c.data) << c.name;
    } else {
        EXPECT_FALSE(r.hasData()) << c.name;
    }
    EXPECT_EQ(Game::settings().userKey, c.storedKey) << c.name;
}

// Login accepts a bare 32 character key after trimming blanks and line ends, and hands it on in
// lower case. Text containing "invalid" in any case means bad credentials, other unusable text is
// a login problem, and a failed transport is reported as no server. The status 500 row carries a
// well-formed key on purpose: the status decides before the body counts.
TEST_F(ConnectionTest, LoginReadsThePlainTextKey) {
    const std::string lower = LowerText(kUpperKey);
    const std::vector<AnswerCase> cases = {
        {"upper case with blanks", FakeReply::text("  " + kUpperKey + "\r\n"), std::nullopt, lower, lower},
        {"31 characters", FakeReply::text(kUpperKey.substr(1)), Connection::MSG_LOGIN_PROBLEM, std::nullopt, kUserKey},
        {"invalid in any case", FakeReply::text("User INVALID or password"), Connection::MSG_BAD_CREDENTIALS,
         std::nullopt, kUserKey},
        // An empty answer is a transport failure, never an answer.
        {"empty", FakeReply::text(""), Connection::MSG_NO_SERVER, std::nullopt, kUserKey},
        {"redirect", FakeReply::text("", 302), Connection::MSG_NO_SERVER, std::nullopt, kUserKey},
        {"32 characters that are no key", FakeReply::text(R"({"code":1,"message":"Refused 1"})"),
         Connection::MSG_LOGIN_PROBLEM, std::nullopt, kUserKey},
        {"reset", FakeReply::reset(), Connection::MSG_NO_SERVER, std::nullopt, kUserKey},
        {"status 500", FakeReply::text(kUpperKey, 500), Connection::MSG_NO_SERVER, std::nullopt, kUserKey},
    };
    for (const AnswerCase& c : cases) {
        // Rows that fail expect exactly this key afterwards, so a refused login must leave the
        // current session key alone.
        Game::settings().userKey = kUserKey;
        server.script("/actions/user.php", {c.reply});
        Calls calls;
        Connection::Login("ann", "pw", calls.callback());
        ASSERT_TRUE(settle(calls)) << c.name;
        expectCase(c, calls);
    }
    // The stored key is saved, not only held.
    Game::settings().userKey = kUserKey;
    server.script("/actions/user.php", {FakeReply::text(kUpperKey)});
    Calls calls;
    Connection::Login("ann", "pw", calls.callback());
    ASSERT_TRUE(settle(calls));
    // SetUp installs a new in-memory store for each test, so a key found here was written by a
    // login made in this test.
    EXPECT_EQ(Preferences::current().getString(prefs::USER_KEY), lower);
}

// The two signups read different formats. The name signup takes a plain text key and turns any
// other answer into its own fixed message, while the phone signup reads a status object, passes on
// the server's message and falls back to the connection message when there is none to use. A lost
// connection gives the no-server message for both.
TEST_F(ConnectionTest, SignupsStoreTheKeyTheyAreGiven) {
    const std::string lower = LowerText(kUpperKey);
    struct Case {
        AnswerCase answer;
        bool phone;
    };
    // Length alone does not make a key: "invalid" has 7 characters and substr(7) leaves 25, which
    // makes 32 in all, and the answer is still refused. The error object with code 4 is also 32
    // characters long.
    const std::vector<Case> cases = {
        {{"name signup", FakeReply::text(kUpperKey), std::nullopt, lower, lower}, false},
        {{"name signup invalid", FakeReply::text("invalid" + kUpperKey.substr(7)), Connection::MSG_SIGNUP_PROBLEM,
          std::nullopt, kUserKey},
         false},
        {{"name signup short", FakeReply::text("taken"), Connection::MSG_SIGNUP_PROBLEM, std::nullopt, kUserKey}, false},
        {{"name signup error object", FakeReply::text(R"({"code":4,"message":"Refused 4"})"),
          Connection::MSG_SIGNUP_PROBLEM, std::nullopt, kUserKey},
         false},
        {{"name signup down", FakeReply::reset(), Connection::MSG_NO_SERVER, std::nullopt, kUserKey}, false},
        {{"phone signup", FakeReply::json(R"({"status":"success","user_key":"feedfacefeedfacefeedfacefeedface"})"),
          std::nullopt, "feedfacefeedfacefeedfacefeedface", "feedfacefeedfacefeedfacefeedface"},
         true},
        {{"phone signup refused", FakeReply::json(R"({"status":"error","message":"Phone taken."})"), "Phone taken.",
          std::nullopt, kUserKey},
         true},
        {{"phone signup refused quietly", FakeReply::json(R"({"status":"error"})"), Connection::MSG_CONNECTION,
          std::nullopt, kUserKey},
         true},
        {{"phone signup not json", FakeReply::text("<html>"), Connection::MSG_CONNECTION, std::nullopt, kUserKey}, true},
        {{"phone signup key of wrong type", FakeReply::json(R"({"status":"success","user_key":12})"),
          Connection::MSG_CONNECTION, std::nullopt, kUserKey},
         true},
        {{"phone signup down", FakeReply::reset(), Connection::MSG_NO_SERVER, std::nullopt, kUserKey}, true},
        // Every sign-in path insists on a key as the server issues them.
        {{"phone signup key too short", FakeReply::json(R"({"status":"success","user_key":"x"})"),
          Connection::MSG_CONNECTION, std::nullopt, kUserKey},
         true},
    };
    for (const Case& c : cases) {
        Game::settings().userKey = kUserKey;
        server.script("/actions/user.php", {c.answer.reply});
        Calls calls;
        if (c.phone)
            Connection::NewSignup("5551234567", calls.callback());
        else
            Connection::Signup("ann", "pw", "a@b.c", calls.callback());
        ASSERT_TRUE(settle(calls)) << c.answer.name;
        expectCase(c.answer, calls);
    }
}

// These calls report a failed transport with the connection message, unlike Login and the signups,
// which report no server. Unreadable answers differ by call: validating gives the connection
// message, renaming and merging give the username message.
TEST_F(ConnectionTest, PhoneConfirmationAndRenamingReadStatusObjects) {
    // Login stands for NewLogin here, the phone variant, not for the Login call with name and
    // password.
    enum class Op { Validate, Login, Confirm, Rename, Merge };
    struct Case {
        const char* name;
        Op op;
        FakeReply reply;
        std::optional<std::string> message;
        std::optional<std::string> data;
    };
    // The capital S in the first row shows that the status is not compared by exact case. A
    // confirmation may succeed without a key and then yields "OK", but a key that is present must
    // be well formed, or the whole answer is refused.
    const std::vector<Case> cases = {
        {"validate ok", Op::Validate, FakeReply::json(R"({"status":"Success"})"), std::nullopt, "OK"},
        {"validate refused", Op::Validate, FakeReply::json(R"({"status":"error","message":"Not a valid phone."})"),
         "Not a valid phone.", std::nullopt},
        // Nothing was shown for these: the caller gets the connection message to show.
        {"validate refused quietly", Op::Validate, FakeReply::json(R"({"status":"error"})"), Connection::MSG_CONNECTION,
         std::nullopt},
        {"validate not json", Op::Validate, FakeReply::text("<html>"), Connection::MSG_CONNECTION, std::nullopt},
        {"validate message not text", Op::Validate, FakeReply::json(R"({"status":"error","message":{"a":1}})"),
         Connection::MSG_CONNECTION, std::nullopt},
        {"validate down", Op::Validate, FakeReply::reset(), Connection::MSG_CONNECTION, std::nullopt},
        {"login unknown phone", Op::Login,
         FakeReply::json(R"({"status":"error","message":"This phone number is not registered."})"),
         "This phone number is not registered.", std::nullopt},
        {"confirm with key", Op::Confirm, FakeReply::json(R"({"status":"success","user_key":"feedfacefeedfacefeedfacefeedface"})"),
         std::nullopt, "feedfacefeedfacefeedfacefeedface"},
        {"confirm with a key that is none", Op::Confirm, FakeReply::json(R"({"status":"success","user_key":"x"})"),
         Connection::MSG_CONNECTION, std::nullopt},
        {"confirm without key", Op::Confirm, FakeReply::json(R"({"status":"success"})"), std::nullopt, "OK"},
        {"confirm wrong code", Op::Confirm, FakeReply::json(R"({"status":"error","message":"Wrong code"})"),
         "Wrong code", std::nullopt},
        {"confirm key of wrong type", Op::Confirm, FakeReply::json(R"({"status":"success","user_key":[1]})"),
         Connection::MSG_CONNECTION, std::nullopt},
        {"confirm down", Op::Confirm, FakeReply::text("x", 503), Connection::MSG_CONNECTION, std::nullopt},
        {"rename ok", Op::Rename, FakeReply::json(R"({"status":"success"})"), std::nullopt, "OK"},
        {"rename taken", Op::Rename, FakeReply::json(R"({"status":"error","message":"Name taken"})"), "Name taken",
         std::nullopt},
        {"rename refused quietly", Op::Rename, FakeReply::json(R"({"status":"error"})"),
         Connection::MSG_USERNAME_PROBLEM, std::nullopt},
        {"rename not json", Op::Rename, FakeReply::text("Fatal error"), Connection::MSG_USERNAME_PROBLEM, std::nullopt},
        {"merge not json", Op::Merge, FakeReply::text("Fatal error"), Connection::MSG_USERNAME_PROBLEM, std::nullopt},
        {"merge empty", Op::Merge, FakeReply::text(""), Connection::MSG_CONNECTION, std::nullopt},
        {"merge down", Op::Merge, FakeReply::reset(), Connection::MSG_CONNECTION, std::nullopt},
    };
    for (const Case& c : cases) {
        server.script("/actions/user.php", {c.reply});
        Calls calls;
        switch (c.op) {
            case Op::Validate: Connection::ValidatePhone("5551234567", calls.callback()); break;
            case Op::Login: Connection::NewLogin("5551234567", calls.callback()); break;
            case Op::Confirm: Connection::ConfirmCode("5551234567", "123456", calls.callback()); break;
            case Op::Rename: Connection::UpdateUsername("bob", calls.callback()); break;
            case Op::Merge: Connection::MergeAccounts("a", "b", calls.callback()); break;
        }
        ASSERT_TRUE(settle(calls)) << c.name;
        // The stored key is expected to stay kUserKey in every row, even for "confirm with key":
        // ConfirmCode hands the new key to the callback and does not put it into the settings.
        // That is also why this loop needs no reset of the key.
        expectCase({c.name, c.reply, c.message, c.data, kUserKey}, calls);
    }
    EXPECT_TRUE(logs.containsText("VALIDATE PHONE: 5551234567   (LOGIN)"));
}

// An answer with an error code opens a dialog and still calls back, with neither message nor data.
// An answer that can't be read as a record, or a failed transport, gives the connection message
// and no dialog.
TEST_F(ConnectionTest, UserRecordAnswers) {
    struct Case {
        const char* name;
        FakeReply reply;
        std::optional<std::string> message;
        int userId;  // > 0: a record with this id is the data
        std::optional<std::string> dialog;
    };
    // The id may come as text, so "42" is read as 42, but an id of 0 is not accepted as a record.
    const std::vector<Case> cases = {
        {"record", FakeReply::json(R"({"id":"42","username":"ann","undo_buttons":3})"), std::nullopt, 42, std::nullopt},
        {"id 0", FakeReply::json(R"({"id":0,"username":"ann"})"), Connection::MSG_CONNECTION, 0, std::nullopt},
        {"code 4", FakeReply::json(R"({"code":4,"message":"User not found"})"), std::nullopt, 0, "User not found"},
        {"code without message", FakeReply::json(R"({"code":21})"), std::nullopt, 0, "Unknown Error"},
        {"wrong member type", FakeReply::json(R"({"id":7,"username":{"a":1}})"), Connection::MSG_CONNECTION, 0,
         std::nullopt},
        {"not json", FakeReply::text("<b>Warning</b>"), Connection::MSG_CONNECTION, 0, std::nullopt},
        {"truncated", FakeReply::truncated(R"({"id":42,)", 100), Connection::MSG_CONNECTION, 0, std::nullopt},
        {"status 500", FakeReply::json(R"({"id":42})", 500), Connection::MSG_CONNECTION, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // The recorder keeps dialogs across rows; without this the count of one below would
        // include those of earlier rows.
        effects->dialogs.clear();
        server.script("/actions/user.php", {c.reply});
        Calls calls;
        Connection::GetUserInfo(calls.callback());
        ASSERT_TRUE(settle(calls)) << c.name;
        EXPECT_EQ(calls.message(), c.message) << c.name;
        const FullUserPayload* user = calls.data<FullUserPayload>();
        // Comparing the two conditions checks both directions: a record where an id is expected,
        // and none where userId is 0.
        EXPECT_EQ(user != nullptr, c.userId > 0) << c.name;
        if (user) {
            EXPECT_EQ(user->id, c.userId);
        }
        if (c.dialog) {
            ASSERT_EQ(effects->dialogs.size(), 1u) << c.name;
            EXPECT_EQ(effects->dialogs[0].title, "Error");
            EXPECT_EQ(effects->dialogs[0].message, *c.dialog);
            EXPECT_EQ(effects->dialogs[0].param, ConnectionEffects::NEW_INSTANCE);
        } else {
            EXPECT_TRUE(effects->dialogs.empty()) << c.name;
        }
    }
}

// Code 5 shows the dialog at once, but the reset follows only after 5 s: the settings and
// preferences are cleared and the splash scene opens. The callback of the expired call is never
// run.
TEST_F(ConnectionTest, CodeFiveExpiresTheSession) {
    Preferences::current().setString("welcomed", "true");
    Preferences::current().setString(prefs::USER_KEY, kUserKey);
    Preferences::current().save();
    struct Case {
        const char* name;
        // Hides the differing arguments of the calls, so that one loop can start them all with
        // just a callback.
        std::function<void(Connection::Callback)> start;
        const char* path;
    };
    const std::vector<Case> cases = {
        {"userinfo", [](auto cb) { Connection::GetUserInfo(cb); }, "/actions/user.php"},
        {"winners", [](auto cb) { Connection::GetWinners(3, cb); }, "/actions/global.php"},
        {"todayscores", [](auto cb) { Connection::GetScorexs("3", cb); }, "/actions/global.php"},
    };
    for (const Case& c : cases) {
        *effects = RecordingEffects{};
        Game::settings().server = server.baseUrl();  // the expiry before reloaded the settings
        // The expiry in the row before emptied the key and deleted "welcomed", so both are set
        // again to make their removal visible in this row.
        Game::settings().userKey = kUserKey;
        Preferences::current().setString("welcomed", "true");
        server.script(c.path, {FakeReply::json(R"({"code":5,"message":"Not signed in"})")});
        Calls calls;
        c.start(calls.callback());
        // Waits for the dialog because settle waits for a callback, and none comes here.
        ASSERT_TRUE(runUntil([&] { return !effects->dialogs.empty(); })) << c.name;
        ASSERT_EQ(effects->dialogs.size(), 1u);
        EXPECT_EQ(effects->dialogs[0].title, "Error");
        EXPECT_EQ(effects->dialogs[0].message, Connection::MSG_SESSION_EXPIRED);
        EXPECT_EQ(effects->dialogs[0].param, ConnectionEffects::NEW_INSTANCE);
        // 4.9 s and then 0.2 s more bracket the 5 s delay: nothing may have changed at 4.9 s, and
        // everything must be done by 5.1 s.
        engine.runFor(4.9);
        EXPECT_TRUE(effects->scenes.empty()) << c.name;
        EXPECT_EQ(Game::settings().userKey, kUserKey);
        engine.runFor(0.2);
        EXPECT_EQ(effects->scenes, std::vector<std::string>{"splash"}) << c.name;
        EXPECT_EQ(effects->closeAllCount, 1);
        EXPECT_TRUE(Game::settings().userKey.empty());
        EXPECT_FALSE(Game::settings().undoTutorialDone);
        EXPECT_FALSE(Preferences::current().hasKey("welcomed"));
        EXPECT_FALSE(Preferences::current().hasKey(prefs::USER_KEY));
        // Leaves time for a late callback to show before the count is checked.
        engine.runFor(1.0);
        EXPECT_EQ(calls.size(), 0u) << c.name;
    }
}

// Three expired answers arriving close together must lead to one dialog and one reset, not three.
TEST_F(ConnectionTest, SimultaneousExpiriesResetOnce) {
    server.fallback("/actions/user.php", FakeReply::json(R"({"code":5})"));
    // One fallback has to serve two requests, since GetWinners and GetScorexs use the same path.
    server.fallback("/actions/global.php", FakeReply::json(R"({"code":5})"));
    Calls calls;
    Connection::GetUserInfo(calls.callback());
    Connection::GetWinners(1, calls.callback());
    Connection::GetScorexs("1", calls.callback());
    // 7 s covers the exchanges as well as the 5 s delay.
    engine.runFor(7.0);
    // Shows that all three requests reached the server, so the single dialog is not due to calls
    // that were never sent.
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(effects->dialogs.size(), 1u);
    EXPECT_EQ(effects->scenes, std::vector<std::string>{"splash"});
    EXPECT_EQ(calls.size(), 0u);
}

// An expiry waits on its engine for the reset, so destroying that engine means the reset never
// happens. The next expiry on another engine must still show its dialog and open the splash scene,
// rather than be taken for a repeat of the lost one.
TEST_F(ConnectionTest, AnExpiryCutShortWithItsEngineDoesNotHideTheNextOne) {
    server.fallback("/actions/user.php", FakeReply::json(R"({"code":5})"));
    {
        // The order matters: the engine refers to the clock and the client to the engine, and
        // locals are destroyed in reverse.
        SimClock innerClock;
        Engine inner{innerClock};
        auto innerHttp = std::make_shared<CurlHttp>(inner);
        innerHttp->setFrameWait(5);
        HttpClient::install(innerHttp);
        Connection::GetUserInfo(nullptr);
        ASSERT_TRUE(inner.runUntil([&] { return effects->dialogs.size() == 1; }, 30.0));
        // Puts the fixture's client back before the inner engine goes, so that the requests below
        // run on the outer engine.
        HttpClient::install(http);
    }  // the engine goes before the expiry's 5 s are up
    ASSERT_TRUE(effects->scenes.empty());
    // Requests in flight on this engine, numbered like the routines of the one that is gone.
    server.fallback("/actions/global.php", FakeReply::hang());
    // These never get an answer, so the second dialog can only come from the GetUserInfo call
    // below.
    for (int i = 0; i < 4; ++i) Connection::GetWinners(1, nullptr);
    Calls calls;
    Connection::GetUserInfo(calls.callback());
    engine.runFor(7.0);
    // The recorder is shared by both engines: entry 0 is the dialog of the lost expiry, entry 1
    // the new one.
    ASSERT_EQ(effects->dialogs.size(), 2u);
    EXPECT_EQ(effects->dialogs[1].message, Connection::MSG_SESSION_EXPIRED);
    EXPECT_EQ(effects->scenes, std::vector<std::string>{"splash"});
    EXPECT_EQ(calls.size(), 0u);
}

// The number after the colon becomes the stored value and the callback's data. The text "false"
// deletes the daily preferences, and any other unusable answer leaves them as they were, without a
// callback.
TEST_F(ConnectionTest, HighScoreCheck) {
    Preferences& p = Preferences::current();
    // Run again for each row, because a row may delete these preferences or overwrite the value.
    auto seed = [&] {
        p.setString(prefs::DAILY_HIGH_SCORE, "true");
        p.setInt(prefs::DAILY_HIGH_SCORE_VALUE, 20);
        p.setString(prefs::DAILY_HIGH_SCORE_SHOWN, "1");
    };
    struct Case {
        const char* name;
        FakeReply reply;
        int boardScore;
        // Without a value no callback may come at all, which is stricter than a response without
        // data.
        std::optional<int> data;
        bool keysKept;   // the three preferences as seeded
        bool shownKept;  // "daily_high_score_shown" still there
        int value;       // "daily_high_score_value" afterwards (when present)
    };
    // The board score is compared with the value stored before the answer, here 20. A board of 5
    // keeps the shown mark; a board of 25 removes it, although 25 is well below the new best of
    // 120.
    const std::vector<Case> cases = {
        {"false", FakeReply::text("false"), 0, std::nullopt, false, false, 0},
        // A redirect or an empty answer is a transport failure: silent, nothing deleted.
        {"empty", FakeReply::text(""), 25, std::nullopt, true, true, 20},
        {"redirect", FakeReply::text("", 302), 25, std::nullopt, true, true, 20},
        {"new best over the board", FakeReply::text("Today's best:120"), 5, 120, true, true, 120},
        {"board beats stored value", FakeReply::text("best:120"), 25, 120, true, false, 120},
        {"no number", FakeReply::text("best:lots"), 25, std::nullopt, true, true, 20},
        {"no colon", FakeReply::text("120"), 25, std::nullopt, true, true, 20},
        {"down", FakeReply::reset(), 25, std::nullopt, true, true, 20},
    };
    for (const Case& c : cases) {
        seed();
        effects->boardScore = c.boardScore;
        server.script("/actions/user.php", {c.reply});
        Calls calls;
        Connection::CheckHighscore(calls.callback());
        // Several rows end without a callback, so the wait is for the client to have no request
        // running; the short run after it would reveal a stray callback.
        ASSERT_TRUE(idle()) << c.name;
        engine.runFor(0.1);
        if (c.data) {
            ASSERT_EQ(calls.size(), 1u) << c.name;
            ASSERT_NE(calls.data<std::int32_t>(), nullptr);
            EXPECT_EQ(*calls.data<std::int32_t>(), *c.data);
        } else {
            EXPECT_EQ(calls.size(), 0u) << c.name;
        }
        EXPECT_EQ(p.hasKey(prefs::DAILY_HIGH_SCORE), c.keysKept) << c.name;
        EXPECT_EQ(p.hasKey(prefs::DAILY_HIGH_SCORE_SHOWN), c.shownKept) << c.name;
        // The value of the "false" row is never compared, since its preferences are gone.
        if (c.keysKept) {
            EXPECT_EQ(p.getInt(prefs::DAILY_HIGH_SCORE_VALUE), c.value) << c.name;
        }
    }
}

// Any answer that arrives counts as success, even garbage; only a failed transport gives a
// message. The two scripted replies are used in order, one for each call.
TEST_F(ConnectionTest, ReviewIsOkWhateverTheAnswer) {
    server.script("/actions/user.php", {FakeReply::text("<garbage>"), FakeReply::reset()});
    Calls calls;
    Connection::SendReview(5, calls.callback());
    ASSERT_TRUE(settle(calls));
    ASSERT_NE(calls.data<std::string>(), nullptr);
    EXPECT_EQ(*calls.data<std::string>(), "OK");
    // A second Calls keeps the responses apart, as message and data expect exactly one.
    Calls failed;
    Connection::SendReview(5, failed.callback());
    ASSERT_TRUE(settle(failed));
    EXPECT_EQ(failed.message(), Connection::MSG_CONNECTION);
}

}  // namespace
}  // namespace zorvex::testing
