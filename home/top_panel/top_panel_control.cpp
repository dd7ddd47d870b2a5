#include "home/top_panel/top_panel_control.h"

#include "app/dialogs/popup_header.h"
#include "app/dialogs/popup_window.h"
#include "app/dialogs/popup_window_control.h"
#include "app/settings_screen/help_control.h"
#include "app/settings_screen/settings_control.h"
#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "home/circle/circle_screen_control.h"
#include "home/profile/profile_screen_control.h"
#include "home/search/search_user.h"
#include "home/top_panel/menu_links.h"
#include "game/undo/undo_purchase_window.h"
#include "net/iap/iap.h"
#include "net/iap/undo_offers.h"
#include "net/image/image_loader.h"
#include "platform/log.h"
#include "platform/scene/layout_file.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::home {
namespace {

scene::Text* labelUnder(scene::Node* node) {
    if (!node) return nullptr;
    if (auto* t = node->getComponent<scene::Text>()) return t;
    return node->getComponentInChildren<scene::Text>(true);
}

}  // namespace

void TopPanelControl::registerType() { scene::ComponentRegistry::addController<TopPanelControl>("TopPanelControl"); }

void TopPanelControl::awake() {
    instance = this;
    // Every arrival at the menu gives the portraits given up on another chance.
    ImageLoader::ForgetFailures();
    links_ = std::make_unique<MenuLinks>();
    // The profile screen waits hidden in the panel: it is the menu's one profile screen from
    // the start, before it is first shown.
    profileScreen_ = node().getComponentInChildren<ProfileScreenControl>(true);
    if (profileScreen_) ProfileScreenControl::instance = profileScreen_;
    overlayTrans = bindChild(kOverlay);
    overlayTrans->setActive(overlayTrans->childCount() > 0);
    portrait = bindChild(kPortrait)->getComponent<PortraitControl>();
    // The bar's portrait is the player's face and name; its points would always read 0.
    if (scene::Node* points = portrait->node().findOptional("Points")) points->setActive(false);
    coinsLabel = labelUnder(bindChild(kCoins));
    undoLabel = bindChild(kUndoLabel)->getComponent<scene::Text>();
    undoValueLabel = labelUnder(bindChild(kUndoCount));
    if (scene::Button* b = portrait->node().getComponent<scene::Button>())
        events_ += b->onClick.subscribe([this] { OnProfileButton(); });
    events_ += bindChild(kSettings)->getComponent<scene::Button>()->onClick.subscribe([this] { OnSettingsButton(); });
    events_ += bindChild(kHelp)->getComponent<scene::Button>()->onClick.subscribe([this] { OnHelpButton(); });
    events_ += bindChild(kUndos)->getComponent<scene::Button>()->onClick.subscribe([this] { OnUndoButton(); });
    events_ += bindChild(kExit)->getComponent<scene::Button>()->onClick.subscribe([this] { OnExitButton(); });
    showUndos();
    showCoins();
    showPortrait();
    events_ += Game::OnNameUpdate.subscribe([this] { showPortrait(); });
    events_ += Game::OnPointsUpdate.subscribe([this] { showPortrait(); });
    events_ += Game::OnPortraitUpdate.subscribe([this] { showPortrait(); });
    events_ += Game::OnCoinsUpdate.subscribe([this] { showCoins(); });
    events_ += Game::OnUndoUpdate.subscribe([this] { showUndos(); });
}

TopPanelControl::~TopPanelControl() = default;

void TopPanelControl::onDestroy() {
    events_.clear();
    links_.reset();
    if (ProfileScreenControl::instance == profileScreen_) ProfileScreenControl::instance = nullptr;
    if (instance == this) instance = nullptr;
}

void TopPanelControl::showPortrait() {
    portrait->Set(UserInfo{Game::userID, Game::username(), 0, 0, Game::userPortrait()}, false, 1.f, 1.04f);
}
void TopPanelControl::showCoins() {
    if (coinsLabel) coinsLabel->setText(std::to_string(Game::userCoins()));
}
void TopPanelControl::showUndos() {
    if (undoValueLabel) undoValueLabel->setText(std::to_string(Game::userUndos()));
}

void TopPanelControl::OnProfileButton() { ProfileScreenControl::OpenFromHome(); }

void TopPanelControl::openSettings() {
    // The settings screen closes by hiding its root: it gets a root of its own in the menu's
    // scene, so closing it never hides the menu.
    if (!settingsHolder_) {
        scene::Scene* scene = node().scene();
        if (!scene) return;
        settingsHolder_ = scene->createRoot("TopPanelSettings").handle();
    }
    SettingsControl::solidBackground = false;
    settings = SettingsControl::Open(*settingsHolder_.get());
}

void TopPanelControl::OnSettingsButton() {
    SoundManager::PlayClick();
    openSettings();
}

void TopPanelControl::ShowSettings() {
    if (instance) instance->openSettings();
}

void TopPanelControl::HideSettings() {
    if (IsSettingVisible()) SettingsControl::instance->node().root()->setActive(false);
}

bool TopPanelControl::IsSettingVisible() { return SettingsControl::IsVisible(); }

void TopPanelControl::OnHelpButton() {
    SoundManager::PlayClick();
    HelpControl::ShowGameHelp({});
}

void TopPanelControl::OnUndoButton() {
    SoundManager::PlayClick();
    PopupUndoAnimation::count = 0;
    if (Game::settings().undoTutorialDone) {
        ShowPurchaseUndoWindow();
        return;
    }
    PopupWindowControl::ShowUndoTutorial(
        [] {
            Game::settings().undoTutorialDone = true;
            Game::settings().Save();
            ShowPurchaseUndoWindow();
        },
        false, PopupWindowControl::NONE);
}

void TopPanelControl::ShowPurchaseUndoWindow() {
    if (!instance) return;
    scene::Node* overlay = instance->overlayTrans;
    overlay->setActive(true);  // so the window wakes as it is made
    scene::Node* made = scene::Resources::instantiate(board::UndoPurchaseWindow::kPrefab, overlay);
    board::UndoPurchaseWindow* window = made ? made->getComponent<board::UndoPurchaseWindow>() : nullptr;
    if (!window) {
        Log::error("top panel: the undo shop could not be made");
        if (made) made->destroy();
        overlay->setActive(overlay->childCount() > 1);
        return;
    }
    made->transform().localScale = {1, 1};
    made->transform().anchoredPosition = {0, 0};
    const auto& feed = Game::payload().game;
    std::vector<UndoItem> offers = feed ? UndoOffers(*feed, IAP::LoadedProducts()) : std::vector<UndoItem>{};
    Log::log("top panel: the undo shop offers " + std::to_string(offers.size()) + " packs");
    // Bought or not, the shop is done with: the bar's count follows the server's credit.
    window->Open(std::move(offers), [](bool) {
        if (instance) instance->CloseOverlayScreen();
    });
}

void TopPanelControl::CloseOverlayScreen() {
    for (std::size_t i = overlayTrans->childCount(); i-- > 0;) overlayTrans->child(i)->destroy();
    overlayTrans->setActive(false);
}

bool TopPanelControl::HomeIsFront() {
    if (!instance) return false;
    // The help is a dialog, so the dialog check covers it.
    if (ProfileScreenControl::IsVisible() || IsSettingVisible() || SearchUser::IsVisible() || PopupWindow::IsVisible() ||
        CircleScreenControl::IsVisible())
        return false;
    return !instance->overlayTrans->activeSelf();
}

void TopPanelControl::update() {
    scene::SceneManager* scenes = scene::SceneManager::current();
    // Only a press on the home page itself asks: the home page was in front when the last frame
    // ended and still is, so a press that closes another screen this frame (whichever of them
    // reads the key first) never asks too.
    if (!scenes || !scenes->keyDownThisFrame(scene::Key::Back)) return;
    if (homeWasFront_ && HomeIsFront()) {
        OnExitButton();
    } else if (overlayTrans->activeSelf() && !PopupWindow::IsVisible()) {
        // The back key closes the undo shop, as its close button does.
        if (auto* shop = overlayTrans->getComponentInChildren<board::UndoPurchaseWindow>(false)) shop->Dismiss();
    }
}

void TopPanelControl::lateUpdate() { homeWasFront_ = HomeIsFront(); }

void TopPanelControl::OnExitButton() { startRoutine(exitQuestion()); }

Routine TopPanelControl::exitQuestion() {
    co_await nextFrame();
    SoundManager::PlayClick();
    PopupWindowControl::ShowDualDialog(
        kExitTitle, kExitQuestion,
        [] {
            Log::log("Exit");
            SoundManager::PlayClick();
            if (quitApplication) {
                quitApplication();
            } else {
                Engine::current().quit();
            }
        },
        [] { SoundManager::PlayClick(); }, std::nullopt, std::nullopt, PopupWindowControl::NEW_INSTANCE);
}

}  // namespace zorvex::home
