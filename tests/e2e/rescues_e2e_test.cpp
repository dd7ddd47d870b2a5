// The rescue facilities as the game starts them: in local mode the sandbox ad network and the
// game's own server share the development reward key, so a watched video pays once; the help
// dialog opens pages the server really serves.
#include <gtest/gtest.h>

#include "app/dialogs/popup_window.h"
#include "app/settings_screen/help_control.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "net/ads/ad_manager.h"
#include "net/connection/connection.h"
#include "platform/in_app_browser.h"
#include "platform/sim/browser/headless_browser.h"
#include "server/accounts/code_sender.h"
#include "server/main/game_server.h"

namespace zorvex::e2e {
namespace {

class RescuesE2E : public ::testing::Test {
protected:
    // The game as the program starts it, on a screen of its own instead of the start-up's (which
    // would sign in and show its dialogs meanwhile).
    void SetUp() override {
        const std::string folder = data.path().string();
        const char* argv[] = {"zorvex", "--headless", "--data", folder.c_str()};
        app = std::make_unique<launcher::Launcher>(launcher::ParseLaunchOptions(4, argv, launcher::Program::Game),
                                                   SourceAssets());
        ASSERT_TRUE(app->start()) << app->error();
        ASSERT_NE(app->localServer(), nullptr);
        app->scenes().setActiveScene(app->scenes().createScene("rescues"));
    }
    void TearDown() override { app.reset(); }

    template <class Start>
    ConnectionResponse call(Start start) {
        std::optional<ConnectionResponse> got;
        start([&](ConnectionResponse r) { got = std::move(r); });
        EXPECT_TRUE(app->automation().waitUntil([&] { return got.has_value(); }, 30.0));
        return got.value_or(ConnectionResponse{});
    }

    // A player signed up and confirmed by phone, with the record installed.
    void signUp(const std::string& phone) {
        ASSERT_TRUE(call([&](auto cb) { Connection::NewSignup(phone, cb); }).hasData());
        ASSERT_TRUE(call([&](auto cb) { Connection::ValidatePhone(phone, cb); }).hasData());
        const auto code = app->localServer()->outbox()->latestFor(phone);
        ASSERT_TRUE(code.has_value());
        ConnectionResponse confirmed = call([&](auto cb) { Connection::ConfirmCode(phone, *code, cb); });
        ASSERT_TRUE(confirmed.hasData()) << confirmed.message.value_or("no message");
        ConnectionResponse info = call([](auto cb) { Connection::GetUserInfo(cb); });
        const auto* user = info.dataAs<FullUserPayload>();
        ASSERT_NE(user, nullptr);
        Game::userID = user->id;
        Connection::fetchResponse(info);
    }

    DataFolder data;
    std::unique_ptr<launcher::Launcher> app;
};

TEST_F(RescuesE2E, AVideoWatchedInLocalModePaysOnce) {
    signUp("5557770001");
    const int start = Game::userUndos();
    ASSERT_TRUE(app->automation().waitUntil([] { return AdManager::IsRewardedVideoAvailable(); }, 5.0));
    std::vector<bool> heard;
    AdManager::ShowRewardedVideo([&](bool v) { heard.push_back(v); });
    ASSERT_TRUE(app->automation().waitUntil([&] { return heard.size() == 2; }, 5.0));
    EXPECT_TRUE(heard.front()) << "headless, the video is watched at once";
    ConnectionResponse paid = call([](auto cb) { Connection::RewardedAdComplete(cb); });
    ASSERT_NE(paid.dataAs<std::int32_t>(), nullptr) << paid.message.value_or("");
    EXPECT_EQ(*paid.dataAs<std::int32_t>(), start + 1);
    // The reward went with that request: a second one has none to send.
    EXPECT_EQ(call([](auto cb) { Connection::RewardedAdComplete(cb); }).message, "This reward could not be verified.");
}

TEST_F(RescuesE2E, TheHelpPagesAreServedByTheGamesServer) {
    auto* browser = dynamic_cast<sim::HeadlessBrowser*>(&InAppBrowser::current());
    ASSERT_NE(browser, nullptr) << "headless, the headless browser shows the pages";
    const std::string panel = "PopupCanvas/PopupWindow/window";
    for (int button : {1, 2, 4, 5}) {
        HelpControl::ShowGameHelp({});
        ASSERT_TRUE(app->automation().waitUntil([] { return PopupWindow::IsVisible(); }, 5.0));
        app->automation().advance(0.3);
        ASSERT_TRUE(app->automation().tap(panel + "/Content/Frame/Buttons/[Button" + std::to_string(button) + "]"))
            << app->automation().lastError();
        app->automation().advance(0.2);
        ASSERT_FALSE(browser->opened().empty());
        ASSERT_TRUE(app->automation().waitUntil([&] { return !browser->loading(); }, 10.0));
        EXPECT_EQ(browser->page().status, 200) << browser->opened().back();
        EXPECT_NE(browser->page().body.find("<html"), std::string::npos) << browser->opened().back();
        browser->close();
    }
    EXPECT_EQ(browser->opened().size(), 4u);
}

}  // namespace
}  // namespace zorvex::e2e
