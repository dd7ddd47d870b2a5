// Every exchange against every way the server can misbehave: each request ends in exactly one
// outcome (one callback, the new-game error path back to the menu, the session expiry, or the
// silence a few exchanges are allowed), never two, and nothing crashes.
#include "net/exchanges/number_exchange.h"
#include "tests/net/connection_fixture.h"

namespace zorvex::testing {
namespace {

struct Exchange {
    const char* name;
    const char* path;
    std::function<void(Connection::Callback)> start;
    bool mayStaySilent = false;  // "check_high_score" says nothing on a failure
};

struct Fault {
    std::string name;
    FakeReply reply;
};

std::vector<Fault> faults() {
    std::vector<Fault> list = {
        {"reset", FakeReply::reset()},
        {"status 500", FakeReply::json(R"({"data":{"gameId":1,"value":2}})", 500)},
        {"truncated", FakeReply::truncated(R"({"data":{"gameId":1,)", 200)},
        {"not json", FakeReply::text("<html><body>Fatal error</body></html>")},
        {"empty", FakeReply::text("")},
        {"null", FakeReply::json("null")},
        {"array", FakeReply::json("[1,2,3]")},
        {"wrong member types",
         FakeReply::json(R"({"data":"x","status":7,"message":9,"user_key":1,"id":[],"valid":"true","undos":"2"})")},
        {"data of wrong types", FakeReply::json(R"({"data":{"gameId":"1","value":"2","undos":"x","position":[]}})")},
        {"code 5", FakeReply::json(R"({"code":5,"message":"Not signed in"})")},
        {"code 5 as text", FakeReply::json(R"({"code":"5","message":"Not signed in"})")},
        {"50 MB body", FakeReply::stream(50u * 1024u * 1024u, false)},
        {"deep nesting", FakeReply::json(std::string(5000, '[') + std::string(5000, ']'))},
    };
    for (int code : {1, 2, 3, 4, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21})
        list.push_back({"code " + std::to_string(code),
                        FakeReply::json("{\"code\":" + std::to_string(code) + ",\"message\":\"Refused " +
                                        std::to_string(code) + "\"}")});
    list.push_back({"code without message", FakeReply::json(R"({"code":13})")});
    return list;
}

class FaultTableTest : public ConnectionTest {
protected:
    RoutineOwner board{engine};
};

// Every exchange of the client, the number exchanges running on `owner` like the board's.
std::vector<Exchange> allExchanges(RoutineOwner* owner) {
    return {
        {"payload", "/cron/payload.json", [](auto cb) { Connection::GamePayload(cb); }},
        {"weekly", "/cron/weekly.json", [](auto cb) { Connection::WeeklyLeaderboard(cb); }},
        {"login", "/actions/user.php", [](auto cb) { Connection::Login("ann", "pw", cb); }},
        {"signup", "/actions/user.php", [](auto cb) { Connection::Signup("ann", "pw", "a@b.c", cb); }},
        {"phone signup", "/actions/user.php", [](auto cb) { Connection::NewSignup("5551234567", cb); }},
        {"validate phone", "/actions/user.php", [](auto cb) { Connection::ValidatePhone("5551234567", cb); }},
        {"phone login", "/actions/user.php", [](auto cb) { Connection::NewLogin("5551234567", cb); }},
        {"confirm code", "/actions/user.php", [](auto cb) { Connection::ConfirmCode("5551234567", "1", cb); }},
        {"rename", "/actions/user.php", [](auto cb) { Connection::UpdateUsername("bob", cb); }},
        {"merge", "/actions/user.php", [](auto cb) { Connection::MergeAccounts("a", "b", cb); }},
        {"userinfo", "/actions/user.php", [](auto cb) { Connection::GetUserInfo(cb); }},
        {"review", "/actions/user.php", [](auto cb) { Connection::SendReview(5, cb); }},
        {"high score", "/actions/user.php", [](auto cb) { Connection::CheckHighscore(cb); }, true},
        {"new game", "/actions/game.php", [](auto cb) { Connection::StartNewGame(std::nullopt, cb, false); }},
        {"free undo", "/actions/game.php", [](auto cb) { Connection::AddFreeUndo(cb); }},
        {"undo", "/actions/game.php", [](auto cb) { Connection::UseUndo(cb); }},
        {"winners", "/actions/global.php", [](auto cb) { Connection::GetWinners(1, cb); }},
        {"today scores", "/actions/global.php", [](auto cb) { Connection::GetScorexs("1", cb); }},
        {"search", "/actions/user.php", [](auto cb) { Connection::SearchUser("an", cb); }},
        {"add friend", "/actions/user.php", [](auto cb) { Connection::AddFriend("ABC123", cb); }},
        {"follow", "/actions/user.php", [](auto cb) { Connection::Follow(2, cb); }},
        {"unfollow", "/actions/user.php", [](auto cb) { Connection::UnFollow(2, cb); }},
        {"contacts", "/actions/user.php", [](auto cb) { Connection::SendContacts("x", cb); }},
        {"photo", "/actions/user.php",
         [](auto cb) {
             Picture p{2, 2, std::vector<std::uint8_t>(16, 200)};
             Connection::UploadPhoto(*PictureCodec::current().encodePng(p), cb);
         }},
        {"challenges", "/actions/user.php", [](auto cb) { Connection::GetChallenges(cb); }},
        {"challenge", "/actions/user.php", [](auto cb) { Connection::RequestChallenge(2, 1, cb); }},
        {"accept", "/actions/user.php", [](auto cb) { Connection::AcceptChallenge("4", cb); }},
        {"decline", "/actions/user.php", [](auto cb) { Connection::DeclineChallenge("4", cb); }},
        {"validate purchase", "/actions/iap.php",
         [](auto cb) { Connection::ValidatePurchase({"undo5", "GPA.1", "t", "s"}, cb); }},
        {"getnumber", "/actions/game.php",
         [owner](Connection::Callback cb) {
             owner->start(NumberExchange::requestNumber(
                 3, [cb](NumberAnswer) { cb(ConnectionResponse(std::nullopt, std::string("number"))); },
                 [cb] { cb(ConnectionResponse(std::string("abandoned"), {})); }));
         }},
        {"speedplay", "/actions/game.php",
         [owner](Connection::Callback cb) {
             owner->start(NumberExchange::speedPlay([cb](auto) { cb(ConnectionResponse(std::nullopt, {})); }));
         }},
    };
}

TEST_F(FaultTableTest, EveryExchangeEndsInExactlyOneOutcome) {
    const std::vector<Exchange> exchanges = allExchanges(&board);
    const std::vector<Fault> all = faults();
    for (const Fault& fault : all) {
        for (const Exchange& ex : exchanges) {
            const std::string label = std::string(ex.name) + " / " + fault.name;
            *effects = RecordingEffects{};
            Game::ResetState();
            Game::settings().server = server.baseUrl();
            Game::settings().userKey = kUserKey;
            Game::data.gameID = "5";
            Connection::count = 0;
            server.clearScripts();
            server.script(ex.path, {fault.reply, fault.reply, fault.reply});
            Calls calls;
            ex.start(calls.callback());
            // Long enough for the new-game retries (3 x 2 s) and the 5 s error and expiry paths.
            engine.runUntil([&] { return Connection::RunningCount() == 0 && board.count() == 0; }, 30.0);
            engine.runFor(0.5);
            const bool expired = effects->scenes == std::vector<std::string>{"splash"};
            const bool toMenu = effects->backToMenuCount == 1;
            const std::size_t outcomes = calls.size() + (expired ? 1 : 0) + (toMenu ? 1 : 0);
            EXPECT_LE(calls.size(), 1u) << label;
            EXPECT_LE(effects->scenes.size(), 1u) << label;
            if (ex.mayStaySilent) {
                EXPECT_LE(outcomes, 1u) << label;
            } else {
                EXPECT_EQ(outcomes, 1u) << label;
            }
            EXPECT_EQ(Connection::RunningCount(), 0u) << label;
            EXPECT_EQ(http->activeTransfers(), 0u) << label;
            // An error answer is never taken for a success (the feeds, the review, a challenge
            // request and the number exchange's "code" member are not read by design).
            const std::string n = ex.name;
            const bool readsCodes = n != "payload" && n != "weekly" && n != "review" && n != "challenge" &&
                                    n != "getnumber" && n != "speedplay";
            if (readsCodes && calls.size() == 1 && calls.only().hasData() && fault.name.rfind("code", 0) == 0)
                ADD_FAILURE() << label << ": an error answer was taken for a success";
            Connection::StopAll();
            board.stopAll();
        }
    }
    EXPECT_GE(server.requestCount(), all.size() * exchanges.size()) << "every exchange really asked every time";
}

TEST_F(FaultTableTest, AServerThatAcceptsAndNeverAnswersFailsEveryExchangeWithinTheLimit) {
    // Short limits so the test stays quick (the shipped ones are 10 s to connect and 30 s
    // below 1 byte/s). Every exchange at once: each ends with its own failure, none hangs.
    http->setTimeLimits(1.0, 1.0);
    for (const char* path : {"/cron/payload.json", "/cron/weekly.json", "/actions/user.php", "/actions/game.php",
                             "/actions/global.php", "/actions/iap.php"})
        server.fallback(path, FakeReply::hang());
    Game::data.gameID = "5";
    // The new-game chain's last attempt (the earlier ones fail the same way, 2 s apart).
    Connection::count = 2;
    const std::vector<Exchange> exchanges = allExchanges(&board);
    std::vector<Calls> calls(exchanges.size());
    for (std::size_t i = 0; i < exchanges.size(); ++i) exchanges[i].start(calls[i].callback());
    const auto started = std::chrono::steady_clock::now();
    // The limits count real seconds; the sim clock runs far ahead of them (the new-game chain's
    // 2 s waits and the number's own 10 s limit are sim time).
    const bool ended = engine.runUntil([&] { return Connection::RunningCount() == 0 && board.count() == 0; }, 5000.0);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(ended) << "an exchange still waits";
    // curl judges the speed over its last 5 s, so a POST whose body went out at once is cut
    // after about 1 + 5 s.
    EXPECT_LT(took, 20.0) << "ended by the transfer limits (real seconds)";
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        const std::string n = exchanges[i].name;
        if (exchanges[i].mayStaySilent) {
            EXPECT_EQ(calls[i].size(), 0u) << n;
            continue;
        }
        ASSERT_EQ(calls[i].size(), 1u) << n;
        EXPECT_FALSE(calls[i].only().hasData()) << n;
        if (n != "speedplay") {
            EXPECT_TRUE(calls[i].message().has_value()) << n << ": its failure is shown";
        }
    }
    EXPECT_EQ(http->activeTransfers(), 0u);
    EXPECT_EQ(effects->backToMenuCount, 0);
    EXPECT_TRUE(effects->scenes.empty());
}

}  // namespace
}  // namespace zorvex::testing
