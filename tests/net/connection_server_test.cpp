// Every exchange's success path against the reference server over loopback, and the edge
// cases that need a real server (a replaced key expiring the old session).
#include <unistd.h>

#include "game/rules/board_rules.h"
#include "net/ads/ad_manager.h"
#include "net/exchanges/number_exchange.h"
#include "net/image/image_loader.h"
#include "net/records/game_payload.h"
#include "net/records/player_list.h"
#include "platform/paths.h"
#include "server/accounts/code_sender.h"
#include "net/records/sandbox_receipt.h"
#include "platform/sim/ads/sandbox_ads.h"
#include "server/main/game_server.h"
#include "tests/net/connection_fixture.h"

namespace zorvex::testing {
namespace {

// The two keys are given to the server in SetUp and used again on the test side to sign, one for
// purchase receipts and one for ad rewards. What a test signs is accepted only while both sides
// read the same constant.
constexpr const char* kStoreKey = "test-store-key";
constexpr const char* kAdKey = "test-ad-reward-key";

// Gives each test a server of its own, running inside the test process with a fresh data folder,
// while the client code talks to it over HTTP through Connection. The helpers below turn the
// callback exchanges into plain calls: call() waits for one answer, signUpPhone() leaves a
// signed-in player in the settings, and spin() and watchVideo() drive the longer exchanges.
// Whoever's key is in the settings is the player for the next request.
class ReferenceServerTest : public ConnectionTest {
protected:
    std::filesystem::path folder;
    std::unique_ptr<server::GameServer> ref;
    // Owns the spin and speed play routines that the round test starts. TearDown stops them before
    // the objects they use go away.
    RoutineOwner board{engine};
    // The sandbox ad network (instant), signing rewards under the key the server checks.
    std::shared_ptr<sim::SandboxAdMediation> ads =
        std::make_shared<sim::SandboxAdMediation>(engine, SandboxAdRewardSigner(kAdKey));
    // Built by the first watchVideo() of a test, so tests without a video never create one.
    std::unique_ptr<AdManager> adManager;

    void SetUp() override {
        ConnectionTest::SetUp();
        clock.setUtc(std::chrono::system_clock::now());  // the server keeps real time
        // The process id keeps test programs running side by side apart, and the counter separates
        // tests within one program: process 4120 uses zorvex-ref-4120-1, then zorvex-ref-4120-2.
        // No test therefore finds accounts left by another.
        static int serial = 0;
        folder = std::filesystem::temp_directory_path() /
                 ("zorvex-ref-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        server::ServerConfig config;
        config.dataDir = folder.string();
        config.syncFull = false;
        config.devMode = true;
        config.passwordHash = "min";
        config.threads = 8;
        config.storeKey = kStoreKey;
        config.adRewardKey = kAdKey;
        config.minSpinIntervalMs = 0;  // the rounds below are played by a script
        config.rateAddress = 0;  // every client of the tests is on one address
        config.rateAccount = 0;
        ref = std::make_unique<server::GameServer>(config);
        ref->start();
        // The client takes its server address from this setting, so it is filled in only once the
        // server has started. The cleared key makes each test begin signed out.
        Game::settings().server = ref->baseUrl();
        Game::settings().userKey.clear();
    }
    // The order matters. The ad manager and the running routines go first, while the engine and
    // the base fixture they depend on still exist. The server stops after the client has let go of
    // its connections, and the folder is deleted last, when no server is left to use its files.
    void TearDown() override {
        adManager.reset();
        board.stopAll();
        ConnectionTest::TearDown();
        http.reset();  // closes the kept-alive connections, so the server need not wait them out
        ref->stop();
        ref.reset();
        std::error_code ec;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(folder, ec);
    }

    // Runs one exchange to its end and returns its answer. The start function receives the
    // callback to pass on, and settle() waits until that callback has been called. If no answer
    // comes, the failure is recorded here and an empty response is returned, so the caller's own
    // checks fail too and nothing reads the front of an empty list. It suits only exchanges that
    // call back: one that ends in a dialog alone would run into the time limit.
    template <class Start>
    ConnectionResponse call(Start start) {
        Calls calls;
        start(calls.callback());
        EXPECT_TRUE(settle(calls));
        return calls.responses.empty() ? ConnectionResponse{} : calls.responses.front();
    }
    // Returns the answer's text, or a placeholder holding the server's message when there is none.
    // A failed comparison with "OK" then prints the reason for the refusal.
    static std::string text(const ConnectionResponse& r) {
        const std::string* s = r.dataAs<std::string>();
        return s ? *s : "<no text: " + r.message.value_or("no message") + ">";
    }

    // Signs a phone up and confirms it; returns the key (also stored in the settings).
    std::string signUpPhone(const std::string& phone) {
        ConnectionResponse signup = call([&](auto cb) { Connection::NewSignup(phone, cb); });
        EXPECT_TRUE(signup.hasData()) << signup.message.value_or("");
        ConnectionResponse sent = call([&](auto cb) { Connection::ValidatePhone(phone, cb); });
        EXPECT_EQ(text(sent), "OK");
        // The server runs in this process, so its outbox can be read directly for the code. This
        // must come after ValidatePhone has answered, since that request is what sends the code.
        auto code = ref->outbox()->latestFor(phone);
        EXPECT_TRUE(code.has_value());
        // A missing code is sent as an empty text, so the failure shows up as a refused
        // confirmation and an empty optional is never read.
        ConnectionResponse confirmed = call([&](auto cb) { Connection::ConfirmCode(phone, code.value_or(""), cb); });
        EXPECT_TRUE(confirmed.hasData());
        return Game::settings().userKey;
    }

    // The signed-in player watches a rewarded video to its end; true when it paid out.
    bool watchVideo() {
        // The manager is kept for later videos of the same test.
        if (!adManager) adManager = std::make_unique<AdManager>(engine, ads, "app-key");
        if (!runUntil([] { return AdManager::IsRewardedVideoAvailable(); }, 5.0)) return false;
        std::vector<bool> heard;
        AdManager::ShowRewardedVideo([&](bool v) { heard.push_back(v); });
        // The callback is expected twice for a video, and the first value tells whether it paid
        // out. A video that is heard from only once within five seconds counts as not paid.
        return runUntil([&] { return heard.size() == 2; }, 5.0) && heard.front();
    }
    // Installs the player's record (user id, undos) as the start-up would.
    void installRecord() {
        // Reading the record does not install it: fetchResponse() puts it in the game's payload,
        // and only then does Game::userUndos() show the server's count. Tests call this again
        // later to compare the count after an exchange.
        ConnectionResponse info = call([](auto cb) { Connection::GetUserInfo(cb); });
        Connection::fetchResponse(info);
        if (const auto* user = info.dataAs<FullUserPayload>()) Game::userID = user->id;
    }

    // Sends one spin and waits for its number. The tile is the place of the previous number
    // counted from 1, or empty when nothing was placed. The result is empty if the exchange was
    // abandoned or took more than 20 seconds, so callers check it before use.
    std::optional<NumberAnswer> spin(std::optional<int> tile) {
        std::optional<NumberAnswer> answer;
        bool abandoned = false;
        board.start(NumberExchange::requestNumber(
            tile, [&](NumberAnswer a) { answer = std::move(a); }, [&] { abandoned = true; }));
        // Waiting for either outcome lets an abandoned spin fail at once and not after the full
        // time limit.
        EXPECT_TRUE(runUntil([&] { return answer.has_value() || abandoned; }, 20.0));
        EXPECT_FALSE(abandoned);
        return answer;
    }

    // A slot for the number: where it would sit on an even spread, moved into its legal range.
    static int chooseSlot(const rules::Board& b, int number) {
        std::array<int, rules::SLOT_COUNT> legal{};
        // Only the first n entries of the array are filled in. With none, the result is -1, which
        // is no place on the board, so the round test asks checkLose() before it calls this.
        const int n = rules::legalSlots(b, number, legal);
        if (n == 0) return -1;
        // Spreads the numbers evenly over the slots: 1 maps to slot 0 and MAXVAL to the last slot,
        // with fractions cut off. Playing this way leaves room on both sides of a number and makes
        // a round last longer.
        const int ideal = (number - 1) * (rules::SLOT_COUNT - 1) / (rules::MAXVAL - 1);
        // The comparison is strict, so a tie keeps the slot listed first. With an ideal slot of 10
        // and legal slots 8 and 12 in that order, 8 stays, because 12 is no nearer.
        int best = legal[0];
        for (int i = 0; i < n; ++i)
            if (std::abs(legal[i] - ideal) < std::abs(best - ideal)) best = legal[i];
        return best;
    }
};

TEST_F(ReferenceServerTest, AccountsFromPhoneSignupToRenaming) {
    const std::string key = signUpPhone("5550001111");
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(text(call([](auto cb) { Connection::UpdateUsername("annie", cb); })), "OK");
    ConnectionResponse info = call([](auto cb) { Connection::GetUserInfo(cb); });
    const FullUserPayload* user = info.dataAs<FullUserPayload>();
    ASSERT_NE(user, nullptr) << info.message.value_or("");
    EXPECT_GT(user->id, 0);
    EXPECT_EQ(user->username, "annie");
    Connection::fetchResponse(info);
    EXPECT_EQ(Game::payload().user->id, user->id);
    // The count also covers the sign-up and the renaming before it, so exactly one payload was
    // installed up to here.
    EXPECT_EQ(effects->payloadsSet, 1);

    EXPECT_EQ(text(call([](auto cb) { Connection::SendReview(5, cb); })), "OK");
    // The phone sign-in of a known phone goes on to the code.
    Game::settings().userKey.clear();
    EXPECT_EQ(text(call([](auto cb) { Connection::NewLogin("5550001111", cb); })), "OK");
    // An unknown phone is told so, and the caller signs it up.
    ConnectionResponse unknown = call([](auto cb) { Connection::NewLogin("5559999999", cb); });
    EXPECT_FALSE(unknown.hasData());
    EXPECT_FALSE(unknown.message.value_or("").empty());
}

TEST_F(ReferenceServerTest, UserNameSignupAndLogin) {
    ConnectionResponse signup = call([](auto cb) { Connection::Signup("bobby", "Tr0ub4dor&3", "bob@example.org", cb); });
    ASSERT_TRUE(signup.hasData()) << signup.message.value_or("");
    const std::string key = text(signup);
    EXPECT_EQ(Game::settings().userKey, key);
    // With the key cleared, the size check after the login proves that the login itself stored a
    // key, not that the sign-up's key was still there.
    Game::settings().userKey.clear();
    ConnectionResponse login = call([](auto cb) { Connection::Login("bobby", "Tr0ub4dor&3", cb); });
    ASSERT_TRUE(login.hasData()) << login.message.value_or("");
    EXPECT_EQ(Game::settings().userKey.size(), 32u);
    ConnectionResponse wrong = call([](auto cb) { Connection::Login("bobby", "nope", cb); });
    EXPECT_EQ(wrong.message, Connection::MSG_BAD_CREDENTIALS);
    EXPECT_EQ(Game::settings().userKey, text(login)) << "a refused login keeps the key";
}

TEST_F(ReferenceServerTest, FeedsWinnersAndScores) {
    signUpPhone("5550002222");
    std::string bare = ref->baseUrl();
    // Drops the closing "/" of the address. The requests below succeed only if the client trims
    // the setting and puts the slash back.
    bare.pop_back();
    Game::settings().server = "  " + bare + "\t ";  // blanks and no "/": the same addresses
    ref->tick();
    ConnectionResponse feed = call([](auto cb) { Connection::GamePayload(cb); });
    const GamePayload* game = feed.dataAs<GamePayload>();
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(game->config.has_value());
    EXPECT_FALSE(game->config->zones.empty());
    ConnectionResponse weekly = call([](auto cb) { Connection::WeeklyLeaderboard(cb); });
    ASSERT_NE(weekly.dataAs<json>(), nullptr);
    EXPECT_EQ(weekly.dataAs<json>()->type(), jsonType::_array);
    EXPECT_NE(call([](auto cb) { Connection::GetWinners(1, cb); }).dataAs<Winners>(), nullptr);
    EXPECT_NE(call([](auto cb) { Connection::GetScorexs("1", cb); }).dataAs<DailyRounds>(), nullptr);
    // A failed exchange can show a dialog as well as answer, so this confirms that none of the
    // four requests did.
    EXPECT_TRUE(effects->dialogs.empty());
}

TEST_F(ReferenceServerTest, ARoundWithItsUndosAndSpeedPlay) {
    signUpPhone("5550003333");
    // Starts from an empty payload, so the undo count read below comes from this player's record
    // and not from an earlier test.
    Game::setPayload(Payload{});
    installRecord();
    const int startUndos = Game::userUndos();
    bool lossUndone = false, freeSpeedStarted = false, roundEnded = false;
    // The numbers come from the server, so one round may bring no loss or no free speed play. Up
    // to eight rounds are played until both have been seen, and the checks after the loop fail if
    // either never came.
    for (int round = 0; round < 8 && !(lossUndone && freeSpeedStarted); ++round) {
        ConnectionResponse created = call([](auto cb) { Connection::StartNewGame(std::nullopt, cb, false); });
        const GameData* game = created.dataAs<GameData>();
        ASSERT_NE(game, nullptr) << created.message.value_or("");
        EXPECT_EQ(Game::data.gameID, game->gameID);
        // A local copy of the board, kept in step with the server by entering each number before
        // the spin that reports it.
        rules::Board b{};
        int number = game->initialValue;
        std::optional<int> tile;
        for (int turn = 0; turn < 5000; ++turn) {  // a speed play spins many times
            // A number of 0 means there is nothing to place. A number with no legal slot is not
            // entered either: the spin goes out without a tile, and its answer tells how the round
            // stands.
            if (number > 0 && !rules::checkLose(b, number).lost) {
                const int slot = chooseSlot(b, number);
                b[slot] = number;
                // The server counts tiles from 1 and the board from 0, so slot 0 is sent as tile
                // 1.
                tile = slot + 1;
            }
            std::optional<NumberAnswer> a = spin(tile);
            ASSERT_TRUE(a);
            // The tile belongs to the spin just sent. Left set, it would be reported again by a
            // later spin that places nothing.
            tile.reset();
            number = a->num;
            if (a->free && !freeSpeedStarted) {
                std::optional<std::chrono::system_clock::time_point> end;
                // The speed play may call back with no end time. This flag tells that answer apart
                // from one that has not come yet, so the wait ends in both cases.
                bool answered = false;
                board.start(NumberExchange::speedPlay([&](std::optional<SpeedPlayEnd> e) {
                    end = e ? std::optional(e->end) : std::nullopt;
                    answered = true;
                }));
                ASSERT_TRUE(runUntil([&] { return answered; }, 60.0));
                ASSERT_TRUE(end.has_value());
                EXPECT_GT(*end, clock.utcNow());
                freeSpeedStarted = true;
            }
            if (a->status == GAME_PLAYING) continue;
            if (a->status == GAME_WIN) {  // a speed play can carry a round to all 33 slots
                roundEnded = true;
                break;
            }
            // Only the first loss is undone. A later one falls through to the end of the round,
            // where the rank and the round's result are checked.
            if ((a->status == GAME_LOSE || a->status == GAME_LOSE_HIGHSCORE) && !lossUndone) {
                EXPECT_GE(a->undoable, 1);
                ASSERT_TRUE(watchVideo());  // its signed reward goes with the free undo
                EXPECT_EQ(text(call([](auto cb) { Connection::AddFreeUndo(cb); })), "OK");
                ConnectionResponse undo = call([](auto cb) { Connection::UseUndo(cb); });
                ASSERT_NE(undo.dataAs<std::int32_t>(), nullptr) << undo.message.value_or("");
                // The free undo is added and spent again, so the count is back where it began:
                // with 3 at the start, the answer is 3 and not 2.
                EXPECT_EQ(*undo.dataAs<std::int32_t>(), startUndos) << "the free undo paid for it";
                lossUndone = true;
                // The losing number was never entered in the local board, so the board needs no
                // change and the same round goes on.
                number = 0;  // the losing number is gone: spin again without a tile
                continue;
            }
            roundEnded = true;
            EXPECT_GT(a->rank, 0);
            EXPECT_TRUE(a->r.has_value());
            break;
        }
    }
    EXPECT_TRUE(lossUndone);
    EXPECT_TRUE(roundEnded);
    EXPECT_TRUE(freeSpeedStarted);
    EXPECT_TRUE(effects->dialogs.empty());
}

// Decision: a reward is credited only on the ad network's signed word, once.
TEST_F(ReferenceServerTest, AWatchedVideoPaysOnceAndAReplayedOrForgedRewardPaysNothing) {
    signUpPhone("5550006666");
    installRecord();
    const int start = Game::userUndos();
    ASSERT_TRUE(watchVideo());
    // A copy of the signed reward, taken before it is collected, so the same one can be sent a
    // second time below.
    const AdRewardCallback reward = ads->rewards.back();
    // Called without a reward, this sends the one the video just left behind. Collecting uses it
    // up, which is why the same call near the end of the test has none to send.
    ConnectionResponse paid = call([](auto cb) { Connection::RewardedAdComplete(cb); });
    ASSERT_NE(paid.dataAs<std::int32_t>(), nullptr) << paid.message.value_or("");
    EXPECT_EQ(*paid.dataAs<std::int32_t>(), start + 1);

    ConnectionResponse replayed = call([&](auto cb) { Connection::RewardedAdComplete(cb, reward); });
    EXPECT_FALSE(replayed.hasData());
    EXPECT_EQ(replayed.message, "This reward has already been collected.");
    AdRewardCallback forged = reward;
    // Only the transaction id changes and the signature stays that of the real reward, so the two
    // no longer match. The answer is therefore the verification message and not the one for a
    // reward already collected.
    forged.transactionId = "made-up";
    ConnectionResponse refused = call([&](auto cb) { Connection::RewardedAdComplete(cb, forged); });
    EXPECT_EQ(refused.message, "This reward could not be verified.");
    // No reward at all: the request goes out without one and is refused the same way.
    EXPECT_EQ(call([](auto cb) { Connection::RewardedAdComplete(cb); }).message, "This reward could not be verified.");

    // Reads the count afresh from the server. With 3 undos at the start, it is 4 after the paid
    // video and still 4 after the three refusals.
    installRecord();
    EXPECT_EQ(Game::userUndos(), start + 1) << "credited once";
}

TEST_F(ReferenceServerTest, SocialChallengesPhotoAndPurchase) {
    const std::string bo = signUpPhone("5550004444");
    EXPECT_EQ(text(call([](auto cb) { Connection::UpdateUsername("bo_player", cb); })), "OK");
    // The record is copied within this statement because the response that holds it is gone at its
    // end. A pointer kept from it would be left dangling.
    const FullUserPayload boRecord = *call([](auto cb) { Connection::GetUserInfo(cb); }).dataAs<FullUserPayload>();
    // This sign-up replaces the key in the settings, so the requests from here on are made by the
    // second player until a key is put back by hand.
    const std::string ann = signUpPhone("5550005555");
    EXPECT_EQ(text(call([](auto cb) { Connection::UpdateUsername("ann_player", cb); })), "OK");

    ConnectionResponse found = call([](auto cb) { Connection::SearchUser("bo_pl", cb); });
    const auto* players = found.dataAs<std::vector<UserChallengePayload>>();
    ASSERT_NE(players, nullptr) << found.message.value_or("");
    EXPECT_EQ(players->at(0).id, boRecord.id);

    ConnectionResponse friendEntry = call([&](auto cb) { Connection::AddFriend(boRecord.referral_code, cb); });
    ASSERT_NE(friendEntry.dataAs<LeaderboardEntryPayload>(), nullptr);
    EXPECT_EQ(friendEntry.dataAs<LeaderboardEntryPayload>()->user->id, boRecord.id);
    EXPECT_EQ(text(call([&](auto cb) { Connection::Follow(boRecord.id, cb); })), "OK");
    EXPECT_EQ(text(call([&](auto cb) { Connection::UnFollow(boRecord.id, cb); })), "OK");
    ConnectionResponse contacts = call([](auto cb) { Connection::SendContacts("[\"5551230000\"]", cb); });
    // Either kind of answer is accepted here. The check is only that the exchange comes back with
    // one of them.
    EXPECT_TRUE(contacts.hasData() || contacts.message.has_value());

    ConnectionResponse requested = call([&](auto cb) { Connection::RequestChallenge(boRecord.id, 1, cb); });
    ASSERT_TRUE(requested.hasData()) << requested.message.value_or("");
    const std::string challengeId = TrimText(text(requested));
    // A challenge is answered by the player it was sent to, so the key is switched to the opponent
    // before accepting and back before the next request.
    Game::settings().userKey = bo;
    ConnectionResponse accepted = call([&](auto cb) { Connection::AcceptChallenge(challengeId, cb); });
    EXPECT_EQ(text(accepted), challengeId);
    Game::settings().userKey = ann;
    // A second challenge is needed because the first has been accepted. Accepting and declining
    // both answer with the id of the challenge.
    ConnectionResponse second = call([&](auto cb) { Connection::RequestChallenge(boRecord.id, 1, cb); });
    Game::settings().userKey = bo;
    EXPECT_EQ(text(call([&](auto cb) { Connection::DeclineChallenge(TrimText(text(second)), cb); })),
              TrimText(text(second)));
    ConnectionResponse challenges = call([](auto cb) { Connection::GetChallenges(cb); });
    EXPECT_NE(challenges.dataAs<ChallengePayload>(), nullptr) << challenges.message.value_or("");

    Picture photo{600, 700, std::vector<std::uint8_t>(600u * 700u * 4u, 180)};
    ConnectionResponse uploaded =
        call([&](auto cb) { Connection::UploadPhoto(*PictureCodec::current().encodePng(photo), cb); });
    ASSERT_TRUE(uploaded.hasData()) << uploaded.message.value_or("");
    EXPECT_FALSE(text(uploaded).empty());
    // The new portrait loads through the image loader: cut to 600 x 600, sent at 512 x 512.
    setDataFolder(folder / "client");
    // The loader is used through static calls and so shared by all tests in the process. It is
    // reset before the load and again after it, so no pictures pass between tests.
    ImageLoader::Reset();
    std::optional<PortraitPicture> portrait;
    ImageLoader::LoadImage(std::to_string(Game::payload().user ? Game::payload().user->id : 7) + "-" + text(uploaded),
                           [&](PortraitPicture p) { portrait = std::move(p); });
    ASSERT_TRUE(runUntil([&] { return portrait.has_value(); }));
    // The loader can call back with a portrait that has no pixels, so having an answer is not
    // enough to read the size.
    ASSERT_NE(portrait->pixels, nullptr) << text(uploaded);
    EXPECT_EQ(portrait->pixels->width, 512);
    EXPECT_EQ(portrait->pixels->height, 512);
    ImageLoader::Reset();
    // The data folder is a setting of the whole process and must not go on pointing into a folder
    // that TearDown deletes.
    setDataFolder({});

    // The product id comes from the server's own list of packs, so the purchase names something
    // the server sells.
    store::SandboxPurchase purchase{server::defaultUndoPacks().front().productId, "GPA.0001", "zorvex.app", 1};
    const std::string receipt = store::signSandboxReceipt(purchase, kStoreKey);
    ProductPurchased product{purchase.productId, purchase.transactionId, receipt, purchase.packageName};
    ConnectionResponse valid = call([&](auto cb) { Connection::ValidatePurchase(product, cb); });
    EXPECT_EQ(text(valid), "OK");
    // The altered receipt has the same length and differs at most in its last two characters,
    // while the product fields stay as they were.
    product.Receipt = receipt.substr(0, receipt.size() - 2) + "AA";
    ConnectionResponse forged = call([&](auto cb) { Connection::ValidatePurchase(product, cb); });
    EXPECT_FALSE(forged.hasData());
    EXPECT_TRUE(forged.message.has_value());
}

TEST_F(ReferenceServerTest, AKeyReplacedElsewhereExpiresTheSessionButNotANewGame) {
    const std::string oldKey = signUpPhone("5550006666");
    // The same phone signs in on another device: the server issues a new key.
    call([](auto cb) { Connection::NewLogin("5550006666", cb); });
    // Read after the sign-in request has answered, so this is the new code and not the one used at
    // sign-up.
    const std::string code = ref->outbox()->latestFor("5550006666").value_or("");
    Game::settings().userKey.clear();
    ConnectionResponse other = call([&](auto cb) { Connection::ConfirmCode("5550006666", code, cb); });
    ASSERT_TRUE(other.hasData());
    ASSERT_NE(text(other), oldKey);

    // This device still holds the old key. A new game shows the ordinary error.
    Game::settings().userKey = oldKey;
    Calls game;
    // This failure is shown in a dialog and never reaches the callback, so the test waits for the
    // return to the menu. Using call() here would wait for an answer that does not come.
    Connection::StartNewGame(std::nullopt, game.callback(), false);
    ASSERT_TRUE(runUntil([&] { return effects->backToMenuCount == 1; }));
    EXPECT_EQ(effects->dialogs.at(0).title, "Error");
    EXPECT_NE(effects->dialogs.at(0).message, Connection::MSG_SESSION_EXPIRED);
    EXPECT_EQ(game.size(), 0u);
    EXPECT_TRUE(effects->scenes.empty());

    // The user record expires the session.
    *effects = RecordingEffects{};
    Calls info;
    Connection::GetUserInfo(info.callback());
    ASSERT_TRUE(runUntil([&] { return !effects->scenes.empty(); }));
    // The recorded effects were emptied before this request, so the first dialog is its own and
    // not the one from the new game.
    EXPECT_EQ(effects->dialogs.at(0).message, Connection::MSG_SESSION_EXPIRED);
    EXPECT_EQ(effects->scenes, std::vector<std::string>{"splash"});
    // Expiring the session removes the stored key as well as going to the splash scene, so the old
    // key is not sent again.
    EXPECT_TRUE(Game::settings().userKey.empty());
    EXPECT_EQ(info.size(), 0u);
}

}  // namespace
}  // namespace zorvex::testing
