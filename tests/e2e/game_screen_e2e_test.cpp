// The demo round played end to end: the launcher brings up the game as the zorvex program
// does (the reference server on loopback in local mode, SQLite preferences, real HTTP), and the
// scripted player taps through it like a person.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/demo/demo_round_control.h"
#include "app/settings/app_settings.h"
#include "app/sound/sound_manager.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "net/connection/connection.h"
#include "platform/log.h"
#include "platform/sim/audio/recording_audio.h"
#include "platform/sqlite/sqlite_preferences.h"
#include "server/accounts/code_sender.h"
#include "server/core/game_server.h"

namespace zorvex::e2e {
namespace {

class DemoRoundE2E : public ::testing::Test {
protected:
    void TearDown() override { AppSettings::SetOverrides({}); }

    static DemoPlayer::Options rounds(int n) {
        DemoPlayer::Options o;
        o.rounds = n;
        return o;
    }
    // A number in the result dialog's message: "Score: 12" gives 12 for "Score".
    static int numberAfter(const std::string& text, const std::string& label) {
        const std::size_t at = text.find(label + ": ");
        if (at == std::string::npos) return -1;
        std::size_t i = at + label.size() + 2, end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        return end > i ? std::stoi(text.substr(i, end - i)) : -1;
    }
    static bool played(launcher::Launcher& app, Clip clip) {
        const AudioAssetPtr asset = SoundManager::instance ? SoundManager::instance->assetFor(clip) : nullptr;
        if (!asset || !app.recordedSound()) return false;
        const auto& all = app.recordedSound()->played();
        return std::any_of(all.begin(), all.end(), [&](const PlayedSound& p) { return p.asset == asset->name(); });
    }

    DataFolder data;
};

TEST_F(DemoRoundE2E, SignsUpByPhoneAndPlaysARoundToItsResult) {
    LogCapture log;
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    ASSERT_NE(app->localServer(), nullptr) << "no --server: the game runs its own";
    EXPECT_EQ(app->serverUrl().rfind("http://127.0.0.1:", 0), 0u);

    DemoPlayer player(app->automation(), rounds(1));
    Play(*app, player);
    ASSERT_TRUE(player.done());
    ASSERT_FALSE(player.failed()) << player.failure();
    EXPECT_TRUE(player.signedUp());

    // The phone was confirmed with the code from the outbox, and the key kept.
    const auto messages = app->localServer()->outbox()->messages();
    ASSERT_EQ(messages.size(), 1u);
    ASSERT_TRUE(Game::payload().user);
    EXPECT_EQ(Game::payload().user->phone_number, messages[0].phone);
    EXPECT_EQ(Game::payload().user->phone_verified, "1");
    const std::string key = Game::settings().userKey;
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(Preferences::current().getString("user_key"), key);

    // The round ended with its result on screen, matching the board.
    ASSERT_EQ(player.results().size(), 1u);
    const auto& result = player.results()[0];
    const auto dialog = TopDialog();
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->title == "Round over" || dialog->title == "You won!") << dialog->title;
    ASSERT_NE(DemoRoundControl::instance, nullptr);
    EXPECT_EQ(result.score, DemoRoundControl::Score());
    EXPECT_GT(result.score, 0);
    if (!result.won) {
        EXPECT_EQ(numberAfter(dialog->message, "Score"), result.score) << dialog->message;
        // A fresh account's day total is this round's points (a bonus only from 15 slots on).
        const int today = numberAfter(dialog->message, "Today");
        if (result.score < 15) {
            EXPECT_EQ(today, result.score) << dialog->message;
        } else {
            EXPECT_GE(today, result.score) << dialog->message;
        }
    }
    // Ascending from slot 1 to slot 33, and a move per filled slot.
    std::vector<int> filled;
    for (int v : DemoRoundControl::instance->board())
        if (v > 0) filled.push_back(v);
    EXPECT_TRUE(std::is_sorted(filled.begin(), filled.end()));
    EXPECT_EQ(player.moves(), result.score);

    EXPECT_TRUE(played(*app, Clip::Click));
    EXPECT_TRUE(played(*app, Clip::TileSelect));
    EXPECT_TRUE(played(*app, result.won ? Clip::Win : Clip::GameOver));

    // Neither the code nor the key ever reaches the log.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.text.find(messages[0].code), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(key), std::string::npos) << line.text;
    }
}

TEST_F(DemoRoundE2E, ASecondLaunchKeepsTheAccountAndTheDayTotal) {
    int firstId = 0, firstScore = 0;
    {
        auto app = StartGame(data);
        ASSERT_TRUE(app);
        DemoPlayer player(app->automation(), rounds(1));
        Play(*app, player);
        ASSERT_FALSE(player.failed()) << player.failure();
        ASSERT_EQ(player.results().size(), 1u);
        firstId = Game::payload().user->id;
        firstScore = player.results()[0].score;
    }
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    DemoPlayer player(app->automation(), rounds(1));
    Play(*app, player);
    ASSERT_FALSE(player.failed()) << player.failure();
    EXPECT_FALSE(player.signedUp()) << "the stored key signs in";
    EXPECT_TRUE(app->localServer()->outbox()->messages().empty());
    ASSERT_TRUE(Game::payload().user);
    EXPECT_EQ(Game::payload().user->id, firstId);
    ASSERT_EQ(player.results().size(), 1u);
    const int second = player.results()[0].score;
    const auto dialog = TopDialog();
    ASSERT_TRUE(dialog);
    if (!player.results()[0].won && firstScore < 15 && second < 15) {
        EXPECT_EQ(numberAfter(dialog->message, "Today"), firstScore + second) << dialog->message;
    }
}

TEST_F(DemoRoundE2E, AnExpiredKeySignsUpAgain) {
    {
        // A key the server never gave out, as after a sign-in on another device.
        auto prefs = SqlitePreferences::open(data.path() / SqlitePreferences::kFileName);
        ASSERT_TRUE(prefs);
        prefs->setString("user_key", std::string(32, 'a'));
        prefs->save();
    }
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    std::vector<std::string> lines;
    DemoPlayer::Options o = rounds(1);
    o.print = [&](const std::string& line) { lines.push_back(line); };
    DemoPlayer player(app->automation(), o);
    Play(*app, player);
    ASSERT_FALSE(player.failed()) << player.failure();
    EXPECT_TRUE(player.signedUp());
    ASSERT_EQ(player.results().size(), 1u);
    EXPECT_NE(Game::settings().userKey, std::string(32, 'a'));
    const bool toldExpired = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("session has expired") != std::string::npos;
    });
    EXPECT_TRUE(toldExpired) << "the player is told before signing up again";
}

TEST_F(DemoRoundE2E, TheCodeMessagePutAwayWithBackComesBack) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    const auto message = [] { return TopDialog() && TopDialog()->title == "New message"; };
    ASSERT_TRUE(ui.waitUntil(message, 30));
    ui.advance(0.6);
    ui.pressBack();
    ASSERT_TRUE(ui.waitUntil([&] { return !message(); }, 5));
    ASSERT_TRUE(ui.waitUntil(message, 10)) << "the sign-in would be stuck";
    ui.advance(0.6);
    const auto dialog = TopDialog();
    ASSERT_EQ(dialog->buttons.size(), 1u);
    EXPECT_EQ(dialog->buttons[0].label, "Use code");
    ASSERT_TRUE(ui.tapAt(dialog->buttons[0].node->worldRect().center()));
    EXPECT_TRUE(ui.waitUntil(
        [] { return DemoRoundControl::instance && DemoRoundControl::instance->phase() == DemoRoundControl::Phase::Ready; }, 30));
}

TEST_F(DemoRoundE2E, AnUnreachableServerShowsTheErrorAndRetries) {
    // Port 1 on loopback: nothing listens there.
    auto app = StartGame(data, {"--server", "http://127.0.0.1:1/"});
    ASSERT_TRUE(app);
    EXPECT_EQ(app->localServer(), nullptr);
    scene::Automation& ui = app->automation();
    ASSERT_TRUE(ui.waitUntil([] { return TopDialog().has_value(); }, 30));
    auto dialog = TopDialog();
    EXPECT_EQ(dialog->title, "Error");
    EXPECT_NE(dialog->message.find("Could not connect to the server."), std::string::npos) << dialog->message;
    ASSERT_EQ(dialog->buttons.size(), 1u);
    EXPECT_EQ(dialog->buttons[0].label, "Try again");
    ui.advance(0.6);
    ASSERT_TRUE(ui.tapAt(dialog->buttons[0].node->worldRect().center()));
    // The retry goes out again and fails the same way.
    ASSERT_TRUE(ui.waitUntil([] { return !TopDialog().has_value(); }, 5));
    ASSERT_TRUE(ui.waitUntil([] { return TopDialog().has_value(); }, 30));
    EXPECT_EQ(TopDialog()->title, "Error");
    EXPECT_EQ(DemoRoundControl::instance->phase(), DemoRoundControl::Phase::SigningIn);
}

TEST_F(DemoRoundE2E, OnlyLegalSlotsTakeTheNumber) {
    auto app = StartGame(data);
    ASSERT_TRUE(app);
    scene::Automation& ui = app->automation();
    DemoPlayer signIn(ui, rounds(1));
    // Until the account is ready (the player confirms the code).
    const auto ready = [] { return DemoRoundControl::instance && DemoRoundControl::instance->phase() == DemoRoundControl::Phase::Ready; };
    const double end = app->clock().time() + 120;
    while (!ready() && app->clock().time() < end) {
        signIn.step();
        ui.frame();
    }
    ASSERT_TRUE(ready());
    const std::string slots = "DemoRoundCanvas/Board/Slots/";
    const auto phase = [] { return DemoRoundControl::instance->phase(); };

    ASSERT_TRUE(ui.tap("DemoRoundCanvas/Play/Spin"));
    ASSERT_TRUE(ui.waitUntil([&] { return phase() == DemoRoundControl::Phase::Place; }, 30));
    const int first = DemoRoundControl::instance->currentNumber();
    ASSERT_TRUE(ui.tap(slots + "17"));
    EXPECT_EQ(phase(), DemoRoundControl::Phase::Placed);
    EXPECT_EQ(DemoRoundControl::instance->board()[16], first);
    // Spinning before it is placed is refused; after, it fetches the next number.
    ASSERT_TRUE(ui.tap("DemoRoundCanvas/Play/Spin"));
    ASSERT_TRUE(ui.waitUntil([&] { return phase() != DemoRoundControl::Phase::Waiting; }, 30));
    if (phase() != DemoRoundControl::Phase::Place) GTEST_SKIP() << "the second number ended the round";
    const int second = DemoRoundControl::instance->currentNumber();

    // Illegal: the filled slot, and an empty slot on the wrong side of the first number.
    std::vector<int> illegal{17};
    if (second > first) illegal.push_back(1);
    if (second < first) illegal.push_back(33);
    for (int slot : illegal) {
        app->recordedSound()->clearPlayed();
        const auto before = DemoRoundControl::instance->board();
        ASSERT_TRUE(ui.tap(slots + std::to_string(slot))) << ui.lastError();
        EXPECT_EQ(DemoRoundControl::instance->board(), before) << "slot " << slot;
        EXPECT_EQ(phase(), DemoRoundControl::Phase::Place) << "slot " << slot;
        EXPECT_TRUE(played(*app, Clip::TileDeselect)) << "slot " << slot;
        EXPECT_FALSE(ui.isActive(slots + std::to_string(slot) + "/Highlight")) << "slot " << slot;
    }
    // Legal: it glows, takes the number, and the tile can still move to another legal slot.
    const int target = second >= first ? 25 : 9;
    const int other = second >= first ? 26 : 8;
    EXPECT_TRUE(ui.isActive(slots + std::to_string(target) + "/Highlight"));
    app->recordedSound()->clearPlayed();
    ASSERT_TRUE(ui.tap(slots + std::to_string(target)));
    EXPECT_TRUE(played(*app, Clip::TileSelect));
    EXPECT_EQ(DemoRoundControl::instance->board()[static_cast<std::size_t>(target - 1)], second);
    ASSERT_TRUE(ui.tap(slots + std::to_string(other)));
    EXPECT_EQ(DemoRoundControl::instance->board()[static_cast<std::size_t>(target - 1)], -1);
    EXPECT_EQ(DemoRoundControl::instance->board()[static_cast<std::size_t>(other - 1)], second);
    EXPECT_EQ(DemoRoundControl::Score(), 2);
}

}  // namespace
}  // namespace zorvex::e2e
