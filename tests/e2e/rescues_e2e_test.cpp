// The rescue facilities as the game starts them: in local mode the sandbox ad network and the
// game's own server share the development reward key, so a watched video pays once; the help
// dialog opens pages the server really serves.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include "app/dialogs/popup_window.h"
#include "app/settings_screen/help_control.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "net/ads/ad_manager.h"
#include "net/connection/connection.h"
#include "platform/web_opener.h"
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

    static long fetch(const std::string& url, std::string& body) {
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* out) {
            static_cast<std::string*>(out)->append(d, s * n);
            return s * n;
        });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        long status = 0;
        if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
        return status;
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
    auto* web = dynamic_cast<RecordingWebOpener*>(&WebOpener::current());
    ASSERT_NE(web, nullptr) << "headless, pages are recorded";
    const std::string panel = "PopupCanvas/PopupWindow/window";
    for (int button : {1, 2, 4, 5}) {
        HelpControl::ShowGameHelp({});
        ASSERT_TRUE(app->automation().waitUntil([] { return PopupWindow::IsVisible(); }, 5.0));
        app->automation().advance(0.3);
        ASSERT_TRUE(app->automation().tap(panel + "/Content/Frame/Buttons/[Button" + std::to_string(button) + "]"))
            << app->automation().lastError();
        app->automation().advance(0.2);
        ASSERT_FALSE(web->opened.empty());
        std::string body;
        EXPECT_EQ(fetch(web->opened.back(), body), 200) << web->opened.back();
        EXPECT_NE(body.find("<html"), std::string::npos) << web->opened.back();
    }
    EXPECT_EQ(web->opened.size(), 4u);
}

}  // namespace
}  // namespace zorvex::e2e
