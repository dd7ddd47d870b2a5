// The menu's top: the bar, the top-players strip, the follow view and its card, the profile
// screen with the photo change, the user search and the undo shop, against the reference server
// the game runs itself, driven through the automation API as a player taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <fstream>

#include "app/dialogs/popup_window.h"
#include "app/settings/preference_keys.h"
#include "app/sound/sound_manager.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "home/profile/home_hooks.h"
#include "home/profile/profile_screen_control.h"
#include "home/search/search_user.h"
#include "home/top_panel/top_panel_control.h"
#include "home/top_panel/top_players_control.h"
#include "game/undo/undo_purchase_window.h"
#include "net/connection/connection.h"
#include "net/iap/iap.h"
#include "net/image/image_loader.h"
#include "platform/picture.h"
#include "platform/scene/layout_file.h"
#include "platform/sim/permissions/sandbox_permissions.h"
#include "platform/sim/photo/file_photo_picker.h"
#include "server/accounts/code_sender.h"
#include "server/main/game_server.h"

namespace zorvex::e2e {
namespace {

using board::TopDialog;
using home::SearchUser;
using home::TopPanelControl;
using home::TopPlayersControl;

constexpr const char* BAR = "TopPanel/Bar";
constexpr const char* STRIP = "TopPlayers/Strip";
constexpr const char* CARD = "ProfileFrame";
constexpr const char* PROFILE = "TopPanel/ProfileScreen";
constexpr const char* SEARCH = "SearchUserCanvas";

Picture solid(int w, int h, std::uint8_t shade) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgba.assign(static_cast<std::size_t>(w * h * 4), shade);
    for (std::size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return p;
}

class TopPanelE2E : public ::testing::Test {
protected:
    void SetUp() override {
        app = StartGameWithoutScene(data);
        ASSERT_TRUE(app);
        TopPanelControl::quitApplication = [this] { ++quits; };
    }
    void TearDown() override {
        TopPanelControl::quitApplication = nullptr;
        home::HomeHooks::challengeUser = nullptr;
        app.reset();
        AppSettings::SetOverrides({});
    }
    scene::Automation& ui() { return app->automation(); }

    template <class Start>
    ConnectionResponse call(Start start) {
        // A shared cell: an answer after a failed wait must not write into a gone frame.
        auto got = std::make_shared<std::optional<ConnectionResponse>>();
        start([got](ConnectionResponse r) { *got = std::move(r); });
        EXPECT_TRUE(ui().waitUntil([&] { return got->has_value(); }, 30));
        return got->value_or(ConnectionResponse{});
    }
    // A confirmed phone account with a chosen name; its key becomes the signed-in one.
    std::int32_t signUp(const std::string& phone, const std::string& name) {
        call([&](auto cb) { Connection::NewSignup(phone, cb); });
        call([&](auto cb) { Connection::ValidatePhone(phone, cb); });
        const auto code = app->localServer()->outbox()->latestFor(phone);
        EXPECT_TRUE(code.has_value());
        call([&](auto cb) { Connection::ConfirmCode(phone, code.value_or(""), cb); });
        EXPECT_TRUE(call([&](auto cb) { Connection::UpdateUsername(name, cb); }).hasData());
        return installRecord();
    }
    // The signed-in player's record, installed as start-up does.
    std::int32_t installRecord() {
        ConnectionResponse info = call([](auto cb) { Connection::GetUserInfo(cb); });
        const auto* user = info.dataAs<FullUserPayload>();
        EXPECT_NE(user, nullptr) << info.message.value_or("");
        Connection::fetchResponse(info);
        return user ? user->id : 0;
    }
    // The menu stand-in: a canvas holding the top panel, as the main menu places it.
    void openMenu() {
        scene::Node& canvas = app->scenes().createScene("Menu").createRoot("MenuCanvas");
        canvas.addComponent<scene::Canvas>();
        ASSERT_NE(scene::Resources::instantiate(TopPanelControl::kPrefab, &canvas), nullptr);
        scene::Node* strip = scene::Resources::instantiate(TopPlayersControl::kPrefab, &canvas);
        ASSERT_NE(strip, nullptr);
        // Below the bar, where the menu's leaderboard panel holds it.
        strip->transform().anchorMin = {0, 0};
        strip->transform().anchorMax = {1, 1};
        strip->transform().pivot = {0.5f, 1};
        strip->transform().anchoredPosition = {0, -230};
        strip->transform().sizeDelta = {0, -230};
        ui().frames(3);
        ASSERT_NE(TopPanelControl::instance, nullptr);
    }
    std::string path(const std::string& tail) const { return std::string("MenuCanvas/") + tail; }
    bool tap(const std::string& tail) {
        const bool ok = ui().tap(path(tail));
        EXPECT_TRUE(ok) << tail << ": " << ui().lastError();
        ui().frames(2);
        return ok;
    }
    std::string text(const std::string& tail) { return ui().text(path(tail)); }
    bool active(const std::string& tail) { return ui().isActive(path(tail)); }
    bool tapDialogButton(const std::string& label) {
        auto d = TopDialog();
        if (!d) return false;
        for (auto& b : d->buttons)
            if (b.label == label && b.node) {
                const bool ok = ui().tap(b.node->path());
                ui().frames(2);
                return ok;
            }
        return false;
    }
    bool dialogTitled(const std::string& title, double seconds = 10) {
        return ui().waitUntil([&] { return TopDialog() && TopDialog()->title == title; }, seconds);
    }

    DataFolder data;
    std::unique_ptr<launcher::Launcher> app;
    int quits = 0;
};

TEST_F(TopPanelE2E, TheBarShowsThePlayerAndFollowsCoinsUndosAndName) {
    const std::int32_t me = signUp("6672300010", "Marta");
    openMenu();
    EXPECT_EQ(TopPanelControl::instance->portrait->ID(), me);
    EXPECT_EQ(text("TopPanel/Bar/Portrait/Frame/Name"), "Marta");
    EXPECT_EQ(text("TopPanel/Bar/Undos/Count/Value"), std::to_string(Game::userUndos()));
    EXPECT_EQ(text("TopPanel/Bar/Undos/Label"), "Undos");
    Game::setUserCoins(1234);
    Game::setUserUndos(7);
    Game::setUsername("Marta B");
    ui().frames(1);
    EXPECT_EQ(text("TopPanel/Bar/Coins/Count/Value"), "1234");
    EXPECT_EQ(text("TopPanel/Bar/Undos/Count/Value"), "7");
    EXPECT_EQ(text("TopPanel/Bar/Portrait/Frame/Name"), "Marta B");
}

TEST_F(TopPanelE2E, TheBackKeyOnTheHomePageAsksToExitAndNowhereElse) {
    signUp("6672300020", "Exiter");
    openMenu();
    // With the settings open, back closes them and asks nothing.
    tap("TopPanel/Bar/Settings");
    ASSERT_TRUE(TopPanelControl::IsSettingVisible());
    ui().pressBack();
    ui().frames(3);
    EXPECT_FALSE(TopPanelControl::IsSettingVisible());
    EXPECT_FALSE(TopDialog().has_value());
    // The profile screen: back returns home and asks nothing.
    tap("TopPanel/Bar/Portrait");
    ASSERT_TRUE(home::ProfileScreenControl::IsVisible());
    ui().pressBack();
    ui().frames(3);
    EXPECT_FALSE(home::ProfileScreenControl::IsVisible());
    EXPECT_FALSE(TopDialog().has_value());
    // On the home page it asks; the second button keeps the game.
    ui().pressBack();
    ASSERT_TRUE(dialogTitled("Exit"));
    EXPECT_EQ(TopDialog()->message, "Are you sure you want to exit?");
    ASSERT_EQ(TopDialog()->buttons.size(), 2u);
    // Back again with the question open only closes it.
    ui().pressBack();
    ASSERT_TRUE(ui().waitUntil([] { return !TopDialog().has_value(); }, 5));
    EXPECT_EQ(quits, 0);
    // The exit button asks too, and its first answer quits.
    tap("TopPanel/Bar/Exit");
    ASSERT_TRUE(dialogTitled("Exit"));
    ASSERT_TRUE(tapDialogButton(TopDialog()->buttons.front().label));
    EXPECT_EQ(quits, 1);
}

TEST_F(TopPanelE2E, AnUndoPackBoughtInTheShopRaisesTheBarsCount) {
    signUp("6672300030", "Buyer");
    // The feed names the store's packs.
    ConnectionResponse feed = call([](auto cb) { Connection::GamePayload(cb); });
    ASSERT_NE(feed.dataAs<GamePayload>(), nullptr);
    Game::payload().game = *feed.dataAs<GamePayload>();
    ASSERT_TRUE(Game::payload().game && Game::payload().game->config && Game::payload().game->config->products);
    std::vector<std::string> ids;
    for (const auto& [count, list] : Game::payload().game->config->products->undos)
        if (!list.empty()) ids.push_back(list.front());
    IAP::InitialRequestProductData(ids);
    ASSERT_TRUE(ui().waitUntil([] { return !IAP::LoadedProducts().empty(); }, 10));
    openMenu();
    const int before = Game::userUndos();

    // The first tap shows the undo tutorial; its button opens the shop.
    tap("TopPanel/Bar/Undos");
    ASSERT_TRUE(ui().waitUntil([] { return TopDialog().has_value(); }, 10));
    // A tap anywhere turns its pages; the last one opens the shop.
    for (int page = 0; page < 3; ++page) {
        ui().frames(30);
        ui().tapAt({540, 960});
    }
    ASSERT_TRUE(ui().waitUntil([this] { return active("TopPanel/Overlay/UndoShop/Panel"); }, 5));
    EXPECT_TRUE(Game::settings().undoTutorialDone);
    auto* shop = ui().find(path("TopPanel/Overlay/UndoShop")).getComponent<board::UndoPurchaseWindow>();
    ASSERT_NE(shop, nullptr);
    const std::string entry = "TopPanel/Overlay/UndoShop/Panel/List/1";
    ASSERT_TRUE(active(entry));
    auto* first = ui().find(path(entry)).getComponent<board::UndoButton>();
    const int quantity = first->item.quantity;
    EXPECT_EQ(text(entry + "/Name"), board::UndoButton::NameFor(quantity));
    EXPECT_EQ(text("TopPanel/Overlay/UndoShop/Panel/Balance"), "You have " + std::to_string(before) + " Undo Coins");
    EXPECT_FALSE(active("TopPanel/Overlay/UndoShop/Panel/Invite")) << "invitations are the game screen's";
    {
        // Without the invitation the panel ends under the last pack, not around an empty space
        // (the invitation's room was 190 units tall; the title's, above the packs, is 232).
        const scene::Rect panel = ui().find(path("TopPanel/Overlay/UndoShop/Panel")).worldRect();
        const scene::Rect list = ui().find(path("TopPanel/Overlay/UndoShop/Panel/List")).worldRect();
        const float unit = panel.width / 920;
        const float under = std::min(std::abs(panel.y - list.y), std::abs(panel.yMax() - list.yMax())) / unit;
        EXPECT_LT(under, 60) << "the margin under the packs";
    }

    // A double tap buys once; the shop closes when the purchase ends.
    ui().tap(path(entry));
    ui().tap(path(entry));
    ASSERT_TRUE(ui().waitUntil([this] { return !active("TopPanel/Overlay"); }, 30)) << "bought: the shop is done";
    EXPECT_EQ(Game::userUndos(), before + quantity);
    EXPECT_EQ(text("TopPanel/Bar/Undos/Count/Value"), std::to_string(before + quantity));
    installRecord();
    EXPECT_EQ(Game::userUndos(), before + quantity) << "the server credited the pack once";

    // The next tap opens the shop directly; its close button, then the back key, close it.
    tap("TopPanel/Bar/Undos");
    EXPECT_TRUE(active("TopPanel/Overlay/UndoShop/Panel"));
    EXPECT_FALSE(TopDialog().has_value());
    tap("TopPanel/Overlay/UndoShop/Panel/Close");
    ui().frames(2);
    EXPECT_FALSE(active("TopPanel/Overlay"));
    tap("TopPanel/Bar/Undos");
    ASSERT_TRUE(active("TopPanel/Overlay/UndoShop/Panel"));
    ui().pressKey(scene::Key::Back);
    ui().frames(3);
    EXPECT_FALSE(active("TopPanel/Overlay")) << "the back key closes the shop";
    EXPECT_FALSE(TopDialog().has_value()) << "and does not ask to exit";
}

TEST_F(TopPanelE2E, SearchFollowThenUnfollowFromTheCard) {
    const std::int32_t other = signUp("6672300040", "Quentin");
    const std::string otherKey = Game::settings().userKey;
    (void)otherKey;
    const std::int32_t me = signUp("6672300050", "Rosa");
    ASSERT_NE(other, me);
    openMenu();
    TopPlayersControl::ShowContacts();
    ui().frames(2);
    EXPECT_EQ(text("TopPlayers/Strip/Friends/Title"), "FOLLOWING");
    EXPECT_EQ(text("TopPlayers/Strip/Friends/Users"), "0 USERS");
    EXPECT_FALSE(active("TopPlayers/Strip/Friends/Circles/List/Viewport/Content/User0"));

    // The search: two characters are refused without a request, three are sent.
    tap("TopPlayers/Strip/Friends/Circles/List/Viewport/Content/SearchFriend");
    ASSERT_TRUE(SearchUser::IsVisible());
    ui().type(std::string(SEARCH) + "/Window/InputField", "Qu");
    ui().tap(std::string(SEARCH) + "/Window/SearchButton");
    ui().frames(2);
    EXPECT_EQ(ui().text(std::string(SEARCH) + "/Window/Message"), SearchUser::kTooShort);
    SearchUser::instance->inputField->setText("");
    ui().type(std::string(SEARCH) + "/Window/InputField", "Que");
    ui().tap(std::string(SEARCH) + "/Window/SearchButton");
    ASSERT_TRUE(ui().waitUntil([] { return SearchUser::instance && !SearchUser::instance->list.empty(); }, 30));
    ASSERT_EQ(SearchUser::instance->list.front().id, other);
    const std::string row = std::string(SEARCH) + "/Window/List/Viewport/Content/User0";
    EXPECT_EQ(ui().text(row + "/Frame/Name"), "Quentin");
    // The first row is the content's second child: an even index, so a clear background.
    EXPECT_EQ(ui().find(row).getComponent<scene::Image>()->color.a, 0.f);

    // Its card follows once; the button then stays visible but locked.
    ui().tap(row);
    ui().frames(2);
    ASSERT_TRUE(ui().isActive(std::string(SEARCH) + "/Profile"));
    EXPECT_FALSE(ui().isActive(std::string(SEARCH) + "/Profile/Challenge")) << "no challenge mode here";
    ui().tap(std::string(SEARCH) + "/Profile/FollowButton");
    ASSERT_TRUE(ui().waitUntil([&] { return Game::payload().user->connections->following.size() == 1; }, 30));
    EXPECT_TRUE(ui().isActive(std::string(SEARCH) + "/Profile/FollowButton"));
    EXPECT_FALSE(ui().isInteractable(std::string(SEARCH) + "/Profile/FollowButton"));
    // The follow view behind it was refreshed.
    EXPECT_EQ(text("TopPlayers/Strip/Friends/Users"), "1 USER");
    ui().tap(std::string(SEARCH) + "/Profile/Close");
    ui().frames(2);
    ui().tap(std::string(SEARCH) + "/Window/CloseButton");
    ui().frames(3);
    EXPECT_FALSE(SearchUser::IsVisible());

    // The server agrees.
    installRecord();
    ASSERT_EQ(Game::payload().user->connections->following.size(), 1u);
    TopPlayersControl::ShowContacts();
    ui().frames(2);
    const std::string first = "TopPlayers/Strip/Friends/Circles/List/Viewport/Content/User0";
    ASSERT_TRUE(active(first));
    EXPECT_EQ(text(first + "/Portrait/Name"), "Quentin") << "the name moved under the picture";
    EXPECT_EQ(text(first + "/Portrait/Points/Value"), "0") << "challenges won";

    // The card: unfollow.
    tap(first);
    ASSERT_TRUE(active("ProfileFrame"));
    EXPECT_EQ(text("ProfileFrame/Button/Label"), "Unfollow");
    EXPECT_EQ(ui().find(path(CARD)).size().y, 1650.f);
    tap("ProfileFrame/Button");
    ASSERT_TRUE(ui().waitUntil([] { return Game::payload().user->connections->following.empty(); }, 30));
    ui().frames(2);
    EXPECT_EQ(text("TopPlayers/Strip/Friends/Users"), "0 USERS");
    EXPECT_FALSE(active(first));
    installRecord();
    EXPECT_TRUE(Game::payload().user->connections->following.empty());
}

TEST_F(TopPanelE2E, TheCardsChallengeTellsThePlayerItIsComing) {
    const std::int32_t other = signUp("6672300060", "Vera");
    signUp("6672300070", "Walt");
    ASSERT_TRUE(call([&](auto cb) { Connection::Follow(other, cb); }).hasData());
    installRecord();
    openMenu();
    TopPlayersControl::ShowContacts();
    ui().frames(2);
    tap("TopPlayers/Strip/Friends/Circles/List/Viewport/Content/User0");
    ASSERT_TRUE(active("ProfileFrame"));
    tap("ProfileFrame/Challenge");
    EXPECT_FALSE(active("ProfileFrame"));
    ASSERT_TRUE(dialogTitled(home::kChallengesComingTitle));
    EXPECT_EQ(TopDialog()->message, home::kChallengesComingMessage);
    // Once the challenge screens are in, the same button hands them the player.
    std::optional<UserInfo> challenged;
    home::HomeHooks::challengeUser = [&](const UserInfo& u) { challenged = u; };
    ASSERT_TRUE(tapDialogButton(TopDialog()->buttons.front().label));
    ASSERT_TRUE(ui().waitUntil([] { return !TopDialog().has_value(); }, 5));
    tap("TopPlayers/Strip/Friends/Circles/List/Viewport/Content/User0");
    tap("ProfileFrame/Challenge");
    ASSERT_TRUE(challenged.has_value());
    EXPECT_EQ(challenged->ID, other);
    EXPECT_EQ(challenged->name, "Vera");
}

TEST_F(TopPanelE2E, APhotoPickedInTheAlbumIsUploadedAndShownEverywhere) {
    const std::int32_t me = signUp("6672300080", "Yara");
    openMenu();
    const std::filesystem::path photo = data.path() / "holiday.png";
    {
        std::ofstream out(photo, std::ios::binary);
        out << *PictureCodec::current().encodePng(solid(640, 480, 120));
    }
    app->photoAlbum()->setFile(photo);
    TopPlayersControl::SetMyPlayer(UserInfo{me, "Yara", 0, 10, Game::userPortrait()});
    tap("TopPanel/Bar/Portrait");
    ASSERT_TRUE(home::ProfileScreenControl::IsVisible());
    EXPECT_EQ(text("TopPanel/ProfileScreen/ProfileFrame/LoggedIn"), "Logged in as Yara");
    const std::string oldPortrait = Game::userPortrait();

    // The device asks for the storage permission first (granted), then the album opens.
    tap("TopPanel/ProfileScreen/ChangePhoto");
    ASSERT_TRUE(dialogTitled(home::ProfileScreenControl::kTitle, 10));
    EXPECT_EQ(TopDialog()->message, home::ProfileScreenControl::kUploading);
    ASSERT_TRUE(ui().waitUntil([&] { return Game::userPortrait() != oldPortrait && !TopDialog().has_value(); }, 30));
    ASSERT_EQ(app->photoAlbum()->titles.size(), 1u);
    EXPECT_EQ(app->photoAlbum()->titles[0], "portrait");
    const std::string request = std::to_string(me) + "-" + Game::userPortrait();
    EXPECT_TRUE(ImageLoader::FileExist(request));
    ui().frames(3);
    const std::string shown = PortraitControl::PictureName(request);
    EXPECT_EQ(ui().find(path("TopPanel/Bar/Portrait/Portrait")).getComponent<scene::Image>()->sprite, shown);
    EXPECT_EQ(ui().find(path("TopPanel/ProfileScreen/ProfileFrame/Portrait/Portrait")).getComponent<scene::Image>()->sprite, shown);
    EXPECT_EQ(ui().find(path("TopPlayers/Strip/Players/Me/Portrait")).getComponent<scene::Image>()->sprite, shown);
    // The server keeps it: a fresh record names the same picture.
    installRecord();
    EXPECT_EQ(Game::payload().user->profile_image, Game::userPortrait());

    // A file that is no picture is refused on the device; nothing is sent.
    {
        std::ofstream out(photo, std::ios::binary | std::ios::trunc);
        out << "not a picture";
    }
    const std::string kept = Game::userPortrait();
    tap("TopPanel/ProfileScreen/ChangePhoto");
    ASSERT_TRUE(dialogTitled(home::ProfileScreenControl::kTitle, 10));
    EXPECT_EQ(TopDialog()->message, home::ProfileScreenControl::kUnreadable);
    EXPECT_EQ(Game::userPortrait(), kept);
}

TEST_F(TopPanelE2E, AStoragePermissionRefusedForGoodLeadsToTheSystemSettings) {
    signUp("6672300110", "Ines");
    openMenu();
    auto* device = dynamic_cast<sim::SandboxPermissions*>(&Permissions::current());
    ASSERT_NE(device, nullptr);
    const std::filesystem::path photo = data.path() / "me.png";
    std::ofstream(photo, std::ios::binary) << *PictureCodec::current().encodePng(solid(64, 64, 30));
    app->photoAlbum()->setFile(photo);
    tap("TopPanel/Bar/Portrait");
    const std::string before = Game::userPortrait();

    // Refused with "don't ask again": the album stays closed, nothing else happens.
    device->scriptAnswer(sim::SandboxPermissions::Answer::DenyForever);
    tap("TopPanel/ProfileScreen/ChangePhoto");
    ui().advance(1.0);
    ASSERT_EQ(device->requests.size(), 1u);
    EXPECT_EQ(device->requests[0], home::ProfileScreenControl::WRITE_EXTERNAL_STORAGE);
    EXPECT_TRUE(app->photoAlbum()->titles.empty());
    EXPECT_FALSE(TopDialog().has_value());

    // Asked again: the game explains and offers the system settings; granted there, the
    // album opens on the way back.
    tap("TopPanel/ProfileScreen/ChangePhoto");
    ASSERT_TRUE(dialogTitled("Permission Required"));
    EXPECT_EQ(device->requests.size(), 1u) << "no prompt the system would refuse anyway";
    device->grantInSettings(home::ProfileScreenControl::WRITE_EXTERNAL_STORAGE);
    ASSERT_TRUE(tapDialogButton("Settings"));
    ASSERT_TRUE(ui().waitUntil([this] { return !app->photoAlbum()->titles.empty(); }, 10));
    EXPECT_EQ(device->settingsOpened, 1);
    ASSERT_TRUE(ui().waitUntil([&] { return !TopDialog().has_value() && Game::userPortrait() != before; }, 30))
        << "the photo was uploaded";
}

TEST_F(TopPanelE2E, LogoutForgetsTheAccountAndGoesToTheStart) {
    signUp("6672300090", "Zeno");
    const std::string key = Game::settings().userKey;
    ASSERT_FALSE(key.empty());
    openMenu();
    tap("TopPanel/Bar/Portrait");
    tap("TopPanel/ProfileScreen/Logout");
    ASSERT_TRUE(ui().waitUntil([this] { return app->scenes().activeScene().name() == launcher::kStartScene; }, 10));
    // The start screen signs a new player up at once: the old key is nowhere any more.
    EXPECT_NE(Game::settings().userKey, key);
    EXPECT_NE(Preferences::current().getString(prefs::USER_KEY), key);
    EXPECT_NE(Game::username(), "Zeno");
}

}  // namespace
}  // namespace zorvex::e2e
