// Every rescue of a number that fits nowhere, played through the screen against the reference
// server on loopback: undos paid with coins, a pack bought in the sandbox store and validated by
// the server, a free undo paid by an advertisement's signed reward, the advertisements that do
// not show, the interstitial after every other round, the invitation's permission step, and the
// scripted player taking each rescue. The server deals numbers that a player putting each one in
// the middle of its legal slots cannot place from the seventh on.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/dialogs/popup_content.h"
#include "app/dialogs/popup_window.h"
#include "app/settings/app_settings.h"
#include "app/sound/sound_manager.h"
#include "e2e_fixture.h"
#include "game/session/game.h"
#include "game/summary/new_game_over_control.h"
#include "game/undo/contacts_picker.h"
#include "platform/log.h"
#include "game/undo/undo_control.h"
#include "game/undo/undo_purchase_window.h"
#include "net/ads/ad_manager.h"
#include "net/connection/connection.h"
#include "platform/preferences.h"
#include "platform/sim/ads/sandbox_ads.h"
#include "platform/sim/audio/recording_audio.h"
#include "platform/sim/permissions/sandbox_permissions.h"
#include "platform/sim/store/sandbox_store.h"
#include "server/core/services.h"
#include "server/main/game_server.h"
#include "server/storage/storage.h"
#include "game/rules/board_rules.h"

namespace zorvex::e2e {
namespace {

using board::BoardControl;
using board::BoardPlayer;
using board::GameState;
using board::TopDialog;
using board::UndoControl;
using board::VisibleDialog;
namespace paths = board::paths;

// 500 to slot 17, then 750, 600, 550, 525 and 510 close in on it from above (slots 26, 22, 20,
// 19, 18); 505 then has no place, nor after any undo.
int Dealt(const std::string&, std::int64_t index) {
    static const int first[] = {500, 750, 600, 550, 525, 510};
    return index < 6 ? first[index] : 505;
}

class UndoE2E : public ::testing::Test {
protected:
    void TearDown() override {
        app.reset();
        AppSettings::SetOverrides({});
    }

    // The game on a fresh device with the dealing server, signed up, a round ready to spin.
    void start(bool lessonSeen = true) {
        app = StartGame(data);
        ASSERT_TRUE(app);
        app->localServer()->services().drawNumber = Dealt;
        BoardPlayer player(ui(), {});
        const double end = app->clock().time() + 120;
        while (!RoundReady() && app->clock().time() < end) {
            player.step();
            ui().frame();
        }
        ASSERT_TRUE(RoundReady());
        if (lessonSeen) {
            Game::settings().undoTutorialDone = true;
            Game::settings().Save();
        }
    }

    // Spins and places as the scripted player does (the middle of the legal slots) until a
    // number fits nowhere.
    void lose() {
        for (int spins = 0; spins < 10; ++spins) {
            ASSERT_TRUE(ui().tap(paths::SPIN)) << ui().lastError();
            ASSERT_TRUE(ui().waitUntil([] { return !BoardControl::IsGenerating(); }, 30));
            ui().advance(0.5);
            std::array<int, rules::SLOT_COUNT> slots{};
            const int n = rules::legalSlots(BoardControl::instance->numberArray, BoardControl::instance->currentNumber, slots);
            if (n == 0) break;
            ASSERT_TRUE(ui().tap(paths::Slot(BoardPlayer::ChooseSlot(std::vector<int>(slots.begin(), slots.begin() + n)))));
            ui().advance(0.2);
        }
        ASSERT_TRUE(ui().waitUntil([] { return BoardControl::State() == GameState::NoMoves; }, 5));
    }

    // Waits for a dialog with a button whose label starts with `button` (any dialog when empty).
    VisibleDialog dialogWith(const std::string& button) {
        auto has = [&] {
            auto d = TopDialog();
            if (!d) return false;
            if (button.empty()) return true;
            return std::any_of(d->buttons.begin(), d->buttons.end(), [&](const auto& b) { return b.label.rfind(button, 0) == 0; });
        };
        EXPECT_TRUE(ui().waitUntil(has, 15)) << "no dialog with \"" << button << "\""
                                             << (TopDialog() ? ", the top one is \"" + TopDialog()->title + "\"" : "");
        ui().advance(0.6);
        return TopDialog().value_or(VisibleDialog{});
    }
    // Presses the button labelled exactly `label` on the top dialog.
    void press(const std::string& label) {
        const VisibleDialog d = dialogWith(label);
        for (const auto& b : d.buttons)
            if (b.label == label) {
                ASSERT_TRUE(ui().tapAt(b.node->worldRect().center()));
                ui().advance(0.3);
                return;
            }
        FAIL() << "no button \"" << label << "\" on \"" << d.title << "\"";
    }
    static std::vector<std::string> labels(const VisibleDialog& d) {
        std::vector<std::string> out;
        for (const auto& b : d.buttons) out.push_back(b.label);
        return out;
    }
    bool backToPlaying() {
        return ui().waitUntil([] { return BoardControl::State() == GameState::Playing && !UndoControl::instance->busy(); }, 20);
    }

    template <class Start>
    ConnectionResponse call(Start begin) {
        std::optional<ConnectionResponse> got;
        begin([&](ConnectionResponse r) { got = std::move(r); });
        EXPECT_TRUE(ui().waitUntil([&] { return got.has_value(); }, 30));
        return got.value_or(ConnectionResponse{});
    }
    // The balance the server holds.
    int serverUndos() {
        ConnectionResponse r = call([](auto cb) { Connection::GetUserInfo(cb); });
        const auto* user = r.dataAs<FullUserPayload>();
        return user ? user->undo_buttons : -1;
    }
    // The server's balance set to `n`, and the screen told.
    void setUndos(int n) {
        const std::int64_t id = Game::userID;
        app->localServer()->services().storage.write(
            [&](server::StoreTx& tx) { tx.exec("UPDATE users SET undos = ? WHERE id = ?", {std::int64_t{n}, id}); });
        Connection::fetchResponse(call([](auto cb) { Connection::GetUserInfo(cb); }));
        ASSERT_EQ(Game::userUndos(), n);
    }
    int usedIcons() const { return UndoControl::instance ? UndoControl::instance->usedIconsShown() : -1; }
    bool played(Clip clip) const {
        const AudioAssetPtr asset = SoundManager::instance ? SoundManager::instance->assetFor(clip) : nullptr;
        if (!asset || !app->recordedSound()) return false;
        const auto& all = app->recordedSound()->played();
        return std::any_of(all.begin(), all.end(), [&](const PlayedSound& p) { return p.asset == asset->name(); });
    }
    static long count(const std::vector<std::string>& requests, const std::string& what) {
        return std::count(requests.begin(), requests.end(), what);
    }
    scene::Automation& ui() { return app->automation(); }
    sim::SandboxAdMediation& ads() { return *app->adMediation(); }
    sim::SandboxStore& store() { return *app->sandboxStore(); }

    DataFolder data;
    std::unique_ptr<launcher::Launcher> app;
};

TEST_F(UndoE2E, CoinsPayTheFirstUndosAfterTheLessonUntilTheyRunShort) {
    start(false);
    ASSERT_EQ(Game::userUndos(), 3);
    lose();
    // The lesson comes first, once: any tap turns its page.
    ASSERT_TRUE(ui().waitUntil([] { return TopDialog().has_value(); }, 10));
    for (int page = 0; page < 3; ++page) {
        ui().advance(0.6);
        const auto d = TopDialog();
        ASSERT_TRUE(d && d->buttons.empty()) << "a lesson page";
        ui().tapAt(PopupWindow::instance->windowTrans->worldRect().center());
    }
    EXPECT_EQ(Preferences::current().getInt("undo_tutorial", 0), 1);

    struct Step {
        const char* text;
        const char* picture;
        const char* pay;
        int left;
    };
    const Step steps[] = {{"1st of 3 Undos available this round. (Instant 33 Jackpot will no longer be available for this round.)",
                           "image_undo_used", "Undo Now (1 Undo Coin)", 2},
                          {"2nd of 3 Undos available this round.", "image_undo_used2", "Undo Now (2 Undo Coins)", 0}};
    int used = 0;
    for (const Step& s : steps) {
        if (used > 0) lose();
        const VisibleDialog alert = dialogWith("End Round");
        EXPECT_EQ(alert.message, s.text);
        EXPECT_EQ(labels(alert), (std::vector<std::string>{s.pay, "Undo Now", "End Round"}));
        EXPECT_EQ(PopupWindow::instance->popupContent->image->sprite, s.picture);
        press(s.pay);
        EXPECT_TRUE(ui().isActive(paths::UNDO_ARROWS)) << "the rewind runs while the server answers";
        ASSERT_TRUE(backToPlaying());
        ++used;
        EXPECT_EQ(usedIcons(), used);
        EXPECT_EQ(Game::userUndos(), s.left);
        EXPECT_EQ(ui().text(paths::ROOT + std::string("/Header/Undos/Count")), std::to_string(s.left));
        EXPECT_EQ(ui().text(paths::TILE_VALUE), "?");
    }
    EXPECT_TRUE(played(Clip::UndoSound));
    EXPECT_EQ(serverUndos(), 0);
    ui().advance(1.2);
    EXPECT_FALSE(ui().isActive(paths::UNDO_ARROWS));

    // The third costs 3: the shop or an advertisement is offered instead.
    lose();
    press("Undo Now (3 Undo Coins)");
    const VisibleDialog short_ = dialogWith("Purchase Undo Coins");
    EXPECT_EQ(short_.title, "Not Enough Undos");
    EXPECT_EQ(short_.message, "Purchase Undo Coins or watch an Ad to use a free Undo.");
    EXPECT_EQ(labels(short_), (std::vector<std::string>{"Purchase Undo Coins", "Undo Now"}));
    // Put away with the back key, the offer ends the round.
    ui().pressBack();
    ASSERT_TRUE(ui().waitUntil([] { return board::NewGameOverControl::Revealed(); }, 20));
    EXPECT_EQ(serverUndos(), 0);
    EXPECT_EQ(usedIcons(), 2);
}

TEST_F(UndoE2E, APackBoughtInTheShopIsCreditedOnceAndPaysTheUndo) {
    start();
    setUndos(0);
    std::vector<BillingPurchase> bought;
    EventToken watch = store().purchaseSucceededEvent.subscribe([&](const BillingPurchase& p) { bought.push_back(p); });
    lose();
    // A purchase cancelled in the store comes back to the offer, and the server hears nothing.
    store().scriptPurchase({sim::SandboxStore::Outcome::Kind::Cancel});
    press("Undo Now (1 Undo Coin)");
    press("Purchase Undo Coins");
    ASSERT_TRUE(ui().waitUntil([] { return board::UndoPurchaseWindow::Visible(); }, 5));
    // The store's products, in the feed's order, with its prices.
    ASSERT_TRUE(ui().waitUntil([&] { return ui().isActive(std::string(paths::SHOP_ENTRY) + "3"); }, 5));
    const std::string first = std::string(paths::SHOP_ENTRY) + "1";
    EXPECT_EQ(ui().text(first + "/Name"), "5\n<size=60%>Undo Coins</size>");
    EXPECT_EQ(ui().text(first + "/Cost/Text"), "$0.99");
    EXPECT_EQ(ui().text(std::string(paths::SHOP_ENTRY) + "3/Name").substr(0, 3), "40\n");
    EXPECT_FALSE(ui().findOptional(std::string(paths::SHOP_ENTRY) + "4"));
    ui().advance(0.3);
    ASSERT_TRUE(ui().tap(first));
    ASSERT_TRUE(ui().waitUntil([] { return !board::UndoPurchaseWindow::Visible(); }, 10));
    EXPECT_EQ(dialogWith("End Round").message.substr(0, 6), "1st of") << "back at the offer";
    EXPECT_TRUE(bought.empty());
    EXPECT_EQ(BoardControl::State(), GameState::NoMoves);

    // Bought: a double tap buys once; the server validates and credits 5, the undo takes 1.
    press("Undo Now (1 Undo Coin)");
    press("Purchase Undo Coins");
    ASSERT_TRUE(ui().waitUntil([&] { return ui().isActive(first); }, 5));
    ui().advance(0.3);
    const long before = count(store().requests, "purchase");
    ASSERT_TRUE(ui().tap(first));
    ui().tap(first);
    ASSERT_TRUE(backToPlaying());
    EXPECT_EQ(count(store().requests, "purchase") - before, 1);
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(usedIcons(), 1);
    EXPECT_EQ(Game::userUndos(), 4);
    EXPECT_EQ(serverUndos(), 4);

    // The same purchase sent again (a retry after a lost answer, or a replay) credits nothing.
    ProductPurchased replay{bought[0].productId, bought[0].orderId, bought[0].purchaseToken, bought[0].packageName};
    ConnectionResponse again = call([&](auto cb) { Connection::ValidatePurchase(replay, cb); });
    EXPECT_TRUE(again.hasData()) << "the same player's repeat is answered valid";
    EXPECT_EQ(serverUndos(), 4);
}

TEST_F(UndoE2E, AVideoPaysForTheUndoOnceAndItsRewardCannotBeUsedAgain) {
    start();
    lose();
    press("Undo Now");  // "<sprite=8> Undo Now": the advertisement
    ASSERT_TRUE(backToPlaying());
    EXPECT_EQ(usedIcons(), 1);
    ASSERT_EQ(ads().rewards.size(), 1u);
    EXPECT_EQ(ads().dynamicUserId(), std::to_string(Game::userID)) << "the ad network knows the user id, never the key";
    // The server credited what the undo cost and the undo spent it.
    EXPECT_EQ(Game::userUndos(), 3);
    EXPECT_EQ(serverUndos(), 3);

    // The same signed reward sent for the next undo is refused; nothing is credited.
    lose();
    dialogWith("End Round");
    ConnectionResponse replay = call([&](auto cb) { Connection::AddFreeUndo(cb, ads().rewards.back()); });
    EXPECT_FALSE(replay.hasData());
    const VisibleDialog refused = dialogWith("");
    EXPECT_EQ(refused.message, "This reward has already been collected.");
    EXPECT_EQ(serverUndos(), 3);
    EXPECT_EQ(BoardControl::State(), GameState::NoMoves);
}

TEST_F(UndoE2E, AnAdvertisementThatDoesNotPayComesBackToTheOffer) {
    start();
    lose();
    for (auto outcome : {sim::SandboxAdMediation::Show::CloseEarly, sim::SandboxAdMediation::Show::Fail}) {
        ads().scriptShow(outcome);
        press("Undo Now");
        const VisibleDialog told = dialogWith("");
        EXPECT_EQ(told.title, "Undo");
        EXPECT_EQ(told.message, "No video is available right now. Please try again later.");
        press(told.buttons.at(0).label);
        EXPECT_FALSE(dialogWith("End Round").title.empty()) << "the offer is back";
        EXPECT_EQ(BoardControl::State(), GameState::NoMoves);
        EXPECT_EQ(usedIcons(), 0);
    }
    EXPECT_EQ(serverUndos(), 3);
    // No video to fill: the interstitial pays the free undo instead.
    ads().setRewardedFill(false);
    const long shown = count(ads().requests, "showInterstitial");
    press("Undo Now");
    ASSERT_TRUE(backToPlaying());
    EXPECT_EQ(count(ads().requests, "showInterstitial") - shown, 1);
    EXPECT_EQ(usedIcons(), 1);
    EXPECT_EQ(serverUndos(), 3);
}

TEST_F(UndoE2E, AnInterstitialFollowsEveryOtherRoundAndAFailedOneDoesNotStopTheGame) {
    start();
    auto games = [] { return Preferences::current().getInt("global_game_count", 0); };
    // The screen's opening reset counts nothing; its first round counts once.
    EXPECT_EQ(games(), 1) << "the first round on this device";
    ads().scriptShow(sim::SandboxAdMediation::Show::Fail);  // the first one fails to show
    BoardPlayer::Options o;
    o.rounds = 6;
    o.takeUndo = false;
    BoardPlayer player(ui(), o);
    // The round each interstitial followed: the rounds played when it was asked for (round n is
    // the device's n-th).
    std::vector<int> after;
    long shown = 0;
    const double end = app->clock().time() + 600;
    while (!player.done() && app->clock().time() < end) {
        player.step();
        ui().frame();
        for (long n = count(ads().requests, "showInterstitial"); shown < n; ++shown)
            after.push_back(static_cast<int>(player.results().size()));
    }
    ASSERT_FALSE(player.failed()) << player.failure();
    ASSERT_EQ(player.results().size(), 6u);
    EXPECT_EQ(games(), 6) << "one count per round started";
    // Continued after rounds 1 to 5: an interstitial whenever the count is above 1 and odd.
    EXPECT_EQ(after, (std::vector<int>{3, 5}));
    EXPECT_FALSE(AdManager::TakeReward()) << "an interstitial's reward is not kept for an undo";
}

TEST_F(UndoE2E, TheInvitationAsksForContactsAndComesBackToTheShop) {
    start();
    auto* permissions = dynamic_cast<sim::SandboxPermissions*>(&Permissions::current());
    ASSERT_NE(permissions, nullptr);
    // The undo button during play opens the shop; its invitation asks for the contacts.
    ASSERT_TRUE(ui().tap(paths::UNDO_BUTTON));
    ASSERT_TRUE(ui().waitUntil([] { return board::UndoPurchaseWindow::Visible(); }, 5));
    ui().advance(0.3);
    ASSERT_TRUE(ui().tap(std::string(paths::SHOP) + "/Panel/Invite"));
    permissions->scriptAnswer(sim::SandboxPermissions::Answer::Grant);
    press("Invite By Text Msg");
    EXPECT_EQ(permissions->requests, (std::vector<std::string>{UndoControl::READ_CONTACTS}));
    EXPECT_EQ(Preferences::current().getInt(UndoControl::READ_CONTACTS, 0), 1);
    // Granted: the contact list is not there yet, and the player is told so.
    const VisibleDialog told = dialogWith("");
    EXPECT_EQ(told.title, "Contacts");
    EXPECT_EQ(told.message, "Inviting contacts is not available yet. Please try again later.");
    press(told.buttons.at(0).label);
    EXPECT_TRUE(board::UndoPurchaseWindow::Visible()) << "back in the shop";
    EXPECT_FALSE(UndoControl::instance->permissionRequested());
}

TEST_F(UndoE2E, ContactsRefusedForGoodLeadToTheSettings) {
    start();
    auto* permissions = dynamic_cast<sim::SandboxPermissions*>(&Permissions::current());
    ASSERT_NE(permissions, nullptr);
    permissions->scriptAnswer(sim::SandboxPermissions::Answer::DenyForever);
    UndoControl::instance->undoInviteProceed(true);
    ui().advance(0.5);
    EXPECT_FALSE(UndoControl::instance->permissionRequested()) << "the return to the game ended the pending request";
    // Asked again: only the system settings can allow it now.
    UndoControl::instance->undoInviteProceed(true);
    const VisibleDialog d = dialogWith("Settings");
    EXPECT_EQ(d.title, "Permission Required");
    EXPECT_EQ(d.message, "To continue, please allow contact permissions on settings.");
    press("Settings");
    EXPECT_EQ(permissions->settingsOpened, 1);
    EXPECT_EQ(permissions->requests.size(), 1u);
}

// A contact list that hands back the lists it is given, one per showing.
class ListedContacts final : public board::ContactsPicker {
public:
    explicit ListedContacts(std::vector<std::string> lists) : lists_(std::move(lists)) {}
    bool available() const override { return true; }
    void ShowContacts(Done done) override {
        std::optional<std::string> next;
        if (!lists_.empty()) {
            next = lists_.front();
            lists_.erase(lists_.begin());
        }
        done(next);
    }

private:
    std::vector<std::string> lists_;
};

TEST_F(UndoE2E, ContactsSentEarnAnUndoForEveryNumberNobodySentBefore) {
    start();
    auto* permissions = dynamic_cast<sim::SandboxPermissions*>(&Permissions::current());
    ASSERT_NE(permissions, nullptr);
    permissions->grant(UndoControl::READ_CONTACTS);
    auto previous = board::ContactsPicker::install(std::make_shared<ListedContacts>(std::vector<std::string>{
        R"([{"phone":"5550001111"},{"phone":"5550002222"}])", R"([{"phone":"5550002222"},{"phone":"5550003333"}])"}));
    struct Send {
        const char* message;
        int balance;
    };
    LogCapture log;
    for (const Send& s : {Send{"Success! You've earned 2 undos!", 5}, Send{"Success! You've earned 1 undo!", 6}}) {
        UndoControl::instance->undoInviteProceed(true);
        const VisibleDialog d = dialogWith("");
        EXPECT_EQ(d.title, "Contacts");
        EXPECT_EQ(d.message, s.message);
        EXPECT_EQ(Game::userUndos(), s.balance);
        press(d.buttons.at(0).label);
    }
    EXPECT_EQ(serverUndos(), 6);
    for (const auto& line : log.lines())
        for (const char* number : {"5550001111", "5550002222", "5550003333"})
            EXPECT_EQ(line.text.find(number), std::string::npos) << "a contact's number was logged: " << line.text;
    EXPECT_TRUE(permissions->requests.empty()) << "granted already: nothing to ask";
    board::ContactsPicker::install(previous);
}

// The scripted player (and so zorvex-bot --rescue) takes each rescue through the screen.
TEST_F(UndoE2E, TheScriptedPlayerTakesEveryRescue) {
    struct Case {
        BoardPlayer::Rescue rescue;
        int undos;      // applied in the round (3 coins: 1 and 2 paid, 3 short)
        bool bought;    // a pack bought in the shop
        int videos;
    };
    const Case cases[] = {{BoardPlayer::Rescue::Coins, 2, false, 0},
                          {BoardPlayer::Rescue::Shop, 3, true, 0},
                          {BoardPlayer::Rescue::Video, 3, false, 3}};
    for (const Case& c : cases) {
        DataFolder folder;
        app = StartGame(folder);
        ASSERT_TRUE(app);
        app->localServer()->services().drawNumber = Dealt;
        BoardPlayer::Options o;
        o.rescue = c.rescue;
        BoardPlayer player(ui(), o);
        Play(*app, player, 600);
        ASSERT_FALSE(player.failed()) << player.failure();
        ASSERT_EQ(player.results().size(), 1u);
        EXPECT_EQ(player.results()[0].undosUsed, c.undos) << static_cast<int>(c.rescue);
        EXPECT_EQ(player.purchasesStarted() > 0, c.bought) << static_cast<int>(c.rescue);
        EXPECT_EQ(player.videosStarted(), c.videos) << static_cast<int>(c.rescue);
        EXPECT_EQ(ads().rewards.size(), static_cast<std::size_t>(c.videos));
        app.reset();
    }
}

}  // namespace
}  // namespace zorvex::e2e
