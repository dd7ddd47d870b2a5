// What each exchange sends: the script, the field names in order, the key's field name.
#include <functional>

#include "tests/net/connection_fixture.h"

namespace zorvex::testing {
namespace {

using Names = std::vector<std::string>;

// One exchange and the request it must produce. The callback is a parameter of start, so the test
// decides what is passed to it.
struct RequestCase {
    const char* name;
    std::function<void(Connection::Callback)> start;
    const char* path;
    // Compared as a whole list, so an extra, missing or moved field fails the case.
    Names fields;
};

TEST_F(ConnectionTest, EveryExchangeSendsItsFieldsInOrder) {
    // The order of the rows matters. The spot checks at the end pick requests by row number, and
    // the undo row uses the game id set by the row before it. The key travels as "user_key" in
    // some exchanges and as "userkey" in others, so neither spelling can be used throughout.
    const std::vector<RequestCase> cases = {
        {"login", [](auto cb) { Connection::Login("ann", "pw", cb); }, "/actions/user.php",
         {"action", "username", "password"}},
        {"signup", [](auto cb) { Connection::Signup("ann", "pw", "a@b.c", cb); }, "/actions/user.php",
         {"action", "username", "email_address", "password", "password_confirm", "version"}},
        {"phone signup", [](auto cb) { Connection::NewSignup("5551234567", cb); }, "/actions/user.php",
         {"action", "phone_number", "version"}},
        {"validate phone", [](auto cb) { Connection::ValidatePhone("5551234567", cb); }, "/actions/user.php",
         {"action", "phone_number", "userkey"}},
        {"phone login", [](auto cb) { Connection::NewLogin("5551234567", cb); }, "/actions/user.php",
         {"action", "phone_number"}},
        {"confirm code", [](auto cb) { Connection::ConfirmCode("5551234567", "123456", cb); }, "/actions/user.php",
         {"action", "phone_number", "confirmation_code", "user_key"}},
        {"rename", [](auto cb) { Connection::UpdateUsername("bob", cb); }, "/actions/user.php",
         {"action", "user_key", "username"}},
        {"merge", [](auto cb) { Connection::MergeAccounts("old", "new", cb); }, "/actions/user.php",
         {"action", "old_userkey", "new_userkey"}},
        {"userinfo", [](auto cb) { Connection::GetUserInfo(cb); }, "/actions/user.php", {"action", "user_key"}},
        {"review", [](auto cb) { Connection::SendReview(4, cb); }, "/actions/user.php",
         {"action", "userkey", "rating", "review"}},
        {"high score", [](auto cb) { Connection::CheckHighscore(cb); }, "/actions/user.php", {"action", "user_key"}},
        {"new game", [](auto cb) { Connection::StartNewGame(std::nullopt, cb, false); }, "/actions/game.php",
         {"action", "user_key", "request_key"}},
        {"challenge game", [](auto cb) { Connection::StartNewGame("9", cb, false); }, "/actions/game.php",
         {"action", "user_key", "challenge_id", "request_key"}},
        {"free undo",
         [](auto cb) {
             Game::data.gameID = "77";  // the new games above emptied it
             Connection::AddFreeUndo(cb);
         }, "/actions/game.php",
         {"action", "user_key", "game_id"}},
        {"undo", [](auto cb) { Connection::UseUndo(cb); }, "/actions/game.php", {"action", "user_key", "game_id"}},
        {"winners", [](auto cb) { Connection::GetWinners(12, cb); }, "/actions/global.php",
         {"action", "user_id", "user_key"}},
        {"today scores", [](auto cb) { Connection::GetScorexs("12", cb); }, "/actions/global.php",
         {"action", "user_id", "user_key"}},
        {"search", [](auto cb) { Connection::SearchUser("an", cb); }, "/actions/user.php",
         {"action", "user_key", "term"}},
        {"add friend", [](auto cb) { Connection::AddFriend("ABC123", cb); }, "/actions/user.php",
         {"action", "user_key", "code"}},
        {"follow", [](auto cb) { Connection::Follow(5, cb); }, "/actions/user.php", {"action", "user_key", "user_id"}},
        {"unfollow", [](auto cb) { Connection::UnFollow(5, cb); }, "/actions/user.php",
         {"action", "user_key", "user_id"}},
        {"contacts", [](auto cb) { Connection::SendContacts("a|1", cb); }, "/actions/user.php",
         {"action", "user_key", "contacts"}},
        {"challenges", [](auto cb) { Connection::GetChallenges(cb); }, "/actions/user.php", {"action", "user_key"}},
        {"challenge", [](auto cb) { Connection::RequestChallenge(3, 2, cb); }, "/actions/user.php",
         {"action", "userkey", "opponent_id", "undo_wager"}},
        {"accept", [](auto cb) { Connection::AcceptChallenge("17", cb); }, "/actions/user.php",
         {"action", "userkey", "challenge_id"}},
        {"decline", [](auto cb) { Connection::DeclineChallenge("17", cb); }, "/actions/user.php",
         {"action", "userkey", "challenge_id"}},
        {"validate purchase",
         [](auto cb) { Connection::ValidatePurchase({"undo5", "GPA.1", "token", "zorvex.app"}, cb); },
         "/actions/iap.php", {"action", "user_key", "product_id", "transaction_id", "receipt", "signature", "store"}},
        {"validate purchase without proof",
         [](auto cb) { Connection::ValidatePurchase({"undo5", "GPA.1", std::nullopt, std::nullopt}, cb); },
         "/actions/iap.php", {"action", "user_key", "product_id", "transaction_id", "store"}},
    };
    for (const RequestCase& c : cases) {
        const std::size_t before = server.requestCount();
        // Only the request is of interest here, so no callback is given and the answer is not
        // waited for.
        c.start(nullptr);
        ASSERT_TRUE(runUntil([&] { return server.requestCount() > before; })) << c.name;
        const ReceivedRequest got = lastRequest();
        EXPECT_EQ(got.method, "POST") << c.name;
        EXPECT_EQ(got.path, c.path) << c.name;
        EXPECT_EQ(got.fieldNames(), c.fields) << c.name;
        // Cuts the exchange before the next row starts. Otherwise a retry of this one could arrive
        // later and be taken for the next row's request.
        Connection::StopAll();
    }
    // Spot checks of the values.
    auto all = server.requests();
    // Index n is row n of the table counted from 0, which holds because each row leaves exactly
    // one request. Adding a row in the middle shifts the indexes below it.
    EXPECT_EQ(all[0].field("action"), "login");
    EXPECT_EQ(all[1].field("password_confirm"), "pw");
    EXPECT_EQ(all[1].field("version"), Game::settings().version);
    EXPECT_EQ(all[3].field("userkey"), kUserKey);
    EXPECT_EQ(all[9].field("rating"), "4");
    EXPECT_EQ(all[9].field("review"), "NONE");
    EXPECT_EQ(all[12].field("challenge_id"), "9");
    EXPECT_EQ(all[13].field("game_id"), "77");
    EXPECT_EQ(all[23].field("undo_wager"), "2");
    // Row 26 is the purchase with a receipt and signature. The store name is not among the
    // arguments given there, so the exchange supplies it itself.
    EXPECT_EQ(all[26].field("store"), "Google");
}

// With no stored key the key field is left out entirely instead of being sent empty, and a
// referrer code adds a field at the end of the phone signup.
TEST_F(ConnectionTest, OptionalFieldsFollowTheStoredKeyAndReferrer) {
    Game::settings().userKey.clear();
    Connection::ValidatePhone("5551234567", nullptr);
    // Each request is awaited before the next is started, so that all[0], all[1] and all[2] below
    // are known to be in calling order.
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 1; }));
    Connection::ConfirmCode("5551234567", "123456", nullptr);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 2; }));
    // Sends nothing itself, as the count of 3 below shows. The code is kept and goes out with the
    // signup that follows.
    Connection::ReferrerCode("QX7Z2A");
    Connection::NewSignup("5551234567", nullptr);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == 3; }));
    auto all = server.requests();
    EXPECT_EQ(all[0].fieldNames(), (Names{"action", "phone_number"}));
    EXPECT_EQ(all[1].fieldNames(), (Names{"action", "phone_number", "confirmation_code"}));
    EXPECT_EQ(all[2].fieldNames(), (Names{"action", "phone_number", "version", "referrer"}));
    EXPECT_EQ(all[2].field("referrer"), "QX7Z2A");
}

TEST_F(ConnectionTest, BaseAddressWithBlanksAndNoSlashGivesTheSameRequests) {
    std::string bare = server.baseUrl();
    // Removes the trailing slash of the server's address, which gives the second form that a
    // configured address may have.
    bare.pop_back();
    // Four spellings of one address: as it is, without slash between blanks and a tab, without
    // slash alone, and with a line break before and a blank after. Trimming and adding the slash
    // must bring them to the same base.
    for (const std::string& configured : {server.baseUrl(), "  " + bare + " \t", bare, "\n" + server.baseUrl() + " "}) {
        EXPECT_EQ(ServerBaseUrl(configured), server.baseUrl()) << configured;
        Game::settings().server = configured;
        const std::size_t before = server.requestCount();
        Connection::GetUserInfo(nullptr);
        Connection::GamePayload(nullptr);
        ASSERT_TRUE(runUntil([&] { return server.requestCount() == before + 2; })) << configured;
        auto all = server.requests();
        std::vector<std::string> paths{all[before].path, all[before + 1].path};
        // The two requests run side by side and may arrive in either order, so the paths are
        // sorted before they are compared.
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths, (std::vector<std::string>{"/actions/user.php", "/cron/payload.json"})) << configured;
        Connection::StopAll();
    }
}

TEST_F(ConnectionTest, FeedsAreFetchedWithAPlainGet) {
    server.script("/cron/weekly.json", {FakeReply::json("[]")});
    Calls calls;
    Connection::WeeklyLeaderboard(calls.callback());
    ASSERT_TRUE(settle(calls));
    EXPECT_EQ(lastRequest().method, "GET");
    EXPECT_EQ(lastRequest().path, "/cron/weekly.json");
    EXPECT_TRUE(lastRequest().body.empty());
    const json* list = calls.data<json>();
    // An empty list is still an answer: the callback must receive an array of length 0, not a
    // result without data.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->type(), jsonType::_array);
    EXPECT_EQ(list->length(), 0u);
}

TEST_F(ConnectionTest, NoLogLineCarriesTheKeyOrPassword) {
    // The first reply is the key itself between blanks, as a login returns it, and the second is
    // not a key. The log is thus checked for a login that succeeds and for a code confirmation
    // answered with something unusable.
    server.script("/actions/user.php", {FakeReply::text("  " + std::string(kUserKey) + " "), FakeReply::text("oops")});
    Calls calls;
    Connection::Login("ann", "S3cretPass", calls.callback());
    ASSERT_TRUE(settle(calls));
    Connection::ConfirmCode("5551234567", "987654", calls.callback());
    ASSERT_TRUE(settle(calls, 2));
    // Looks through the whole log for the key, the password and the confirmation code, so a new
    // log line that printed one of them would fail here too.
    for (const auto& line : logs.lines()) {
        EXPECT_EQ(line.text.find(kUserKey), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("S3cretPass"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find("987654"), std::string::npos) << line.text;
    }
    // These two checks keep the loop above from passing on an empty log. They show that both
    // exchanges were logged, the answer by its length in place of its text.
    EXPECT_TRUE(logs.containsText(">>RESPONSE (32)"));
    EXPECT_TRUE(logs.containsText("CONFIRM CODE"));
}

}  // namespace
}  // namespace zorvex::testing

#include "net/connection/exchanges.h"

namespace zorvex::testing {
namespace {

TEST_F(ConnectionTest, AScreensExchangesStopWithItsOwnRoutines) {
    // A screen runs its requests on its own routines: when it goes, its transfers are dropped
    // and nothing calls back into it, while the client's own requests go on.
    server.fallback("/actions/user.php", FakeReply::hang());
    Calls screenCalls, clientCalls;
    // Held by pointer so that the screen's routines can be ended in the middle of the test, while
    // the engine and the client go on.
    auto screen = std::make_unique<RoutineOwner>(engine);
    // These functions are given the key as an argument and return a routine, which belongs to
    // whichever owner starts it. Connection's own methods start theirs on the client instead.
    screen->start(exchange::userInfo(kUserKey, screenCalls.callback()));
    screen->start(exchange::searchUser(kUserKey, "ann", screenCalls.callback()));
    Connection::GetUserInfo(clientCalls.callback());
    // Waits until the three requests are really open at the server. Ending the screen earlier
    // would not show that running transfers are dropped.
    ASSERT_TRUE(runUntil([&] { return server.hanging() == 3; }));
    screen.reset();
    // Of the three transfers the screen's two are gone and the client's one remains.
    // RunningCount() gives the same 1, as the screen's routines are not the client's.
    EXPECT_EQ(http->activeTransfers(), 1u);
    EXPECT_EQ(Connection::RunningCount(), 1u);
    engine.runFor(1.0);
    EXPECT_EQ(screenCalls.size(), 0u);
    EXPECT_EQ(lastRequest().field("user_key"), kUserKey);
}

}  // namespace
}  // namespace zorvex::testing

namespace zorvex {
namespace {

// A new game answered without its optional members (no "speedplay", no "position") is an
// ordinary answer: it writes no error line.
TEST(ServerRequest, AnAbsentTextMemberIsNoneWithoutAnError) {
    // Created before the parsing and the lookup, so that it catches what either of them would
    // write.
    LogCapture log;
    const json answer = json::JSONParse(R"({"gameId":1,"value":442})");
    // An absent member must come back as an empty optional, without the out-of-bounds line that a
    // plain lookup could leave in the log.
    EXPECT_FALSE(TextMember(answer, "speedplay"));
    EXPECT_FALSE(log.containsText("Out of bounds"));
    // The counterpart: a member that is present comes back unchanged as text, since reading it as
    // a time is not this function's work.
    EXPECT_EQ(TextMember(json::JSONParse(R"({"speedplay":"2026-06-01T10:00:00Z"})"), "speedplay"), "2026-06-01T10:00:00Z");
}

}  // namespace
}  // namespace zorvex
