// The board's side of the first-game tutorial and of the two panels on the game screen (the
// settings panel and the game help): the prepared board, the sparkle sweep over the legal
// slots, the undo button held back while the tutorial runs, the undo alert with only its undo
// button, and the settings and help buttons.
#include <algorithm>

#include "app/dialogs/popup_content.h"
#include "app/dialogs/popup_window.h"
#include "app/dialogs/popup_window_control.h"
#include "app/settings_screen/help_control.h"
#include "app/settings_screen/settings_control.h"
#include "app/sound/sound_manager.h"
#include "game/board/block_control.h"
#include "game/board/board_control.h"
#include "game/session/game.h"
#include "game/tutorial/tutorial.h"
#include "game/undo/undo_control.h"
#include "platform/log.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::board {

using scene::Node;

namespace {

scene::Node* undoButtonNode(scene::Node& root) {
    if (scene::Node* n = root.findOptional("Playing/Buttons/Undos")) return n;
    return root.findOptional("Header/Undos");
}

}  // namespace

bool BoardControl::inTutorial() const { return tutorial::Tutorial::IsActive(); }

void BoardControl::prepareTutorialBoard() { tutorial::Tutorial::PrepareBoard(numberArray); }

void BoardControl::bindPanelButtons() {
    Node& root = node();
    if (Node* s = root.findOptional("Header/SettingsButton"))
        if (auto* b = s->getComponent<scene::Button>()) events_ += b->onClick.subscribe([this] { OpenSettings(); });
    if (Node* h = root.findOptional("Playing/Buttons/Help"))
        if (auto* b = h->getComponent<scene::Button>()) events_ += b->onClick.subscribe([this] { OpenHelp(); });
}

void BoardControl::OpenSettings() {
    SoundManager::PlayClick();
    if (SettingsControl::IsVisible()) return;
    // The panel lives under a root of its own ("SettingsScreen"): it shows and hides that root.
    Node* screen = node().scene() ? node().scene()->findRoot("SettingsScreen") : nullptr;
    if (!screen) {
        Log::warning("settings: the game screen has no SettingsScreen root");
        return;
    }
    SettingsControl::Open(*screen, [] { OnCloseSettings.raise(); });
    OnOpenSettings.raise();
}

void BoardControl::OpenHelp() {
    SoundManager::PlayClick();
    if (PopupWindow::IsVisible()) return;
    HelpControl::ShowGameHelp([] { OnCloseHelp.raise(); });
    OnOpenHelp.raise();
}

void BoardControl::ActivateUndoButton(bool usable) {
    if (!instance) return;
    if (Node* n = undoButtonNode(instance->node()))
        if (auto* b = n->getComponent<scene::Button>()) b->interactable = usable;
}

void BoardControl::StartTileEffects() {
    if (!instance) return;
    StopTileEffects();
    instance->effectsRoutine_ = instance->startRoutine(instance->tileEffects());
}

void BoardControl::StopTileEffects() {
    if (!instance) return;
    if (instance->effectsRoutine_) instance->routines().stop(instance->effectsRoutine_);
    instance->effectsRoutine_ = 0;
    for (BlockControl* b : instance->blocks)
        if (b && b->effectObj) b->effectObj->setActive(false);
}

Routine BoardControl::tileEffects() {
    co_await seconds(1.0);
    for (int sweep = 0; sweep < 2; ++sweep) {
        co_await seconds(0.5);
        const bool downward = Game::data.initialValue >= currentNumber;
        for (int k = 0; k < SLOTS; ++k) {
            BlockControl* b = blocks[static_cast<std::size_t>(downward ? SLOTS - 1 - k : k)];
            if (!b || b->blockState != BlockState::Highlighted || !b->effectObj) continue;
            b->effectObj->setActive(true);
            co_await seconds(0.9);
            b->effectObj->setActive(false);
        }
    }
    effectsRoutine_ = 0;
}

void BoardControl::UseUndoAlertForced(std::function<void(bool)> callback) {
    if (!instance) return;
    BoardControl* self = instance;
    const int used = std::clamp(self->undoUsed, 0, 2);
    Log::log("USE UNDO ALERT used=" + std::to_string(self->undoUsed) + "  req=" + std::to_string(self->undoRequired) + "  force=true");
    std::weak_ptr<bool> alive = self->alive_;
    DialogHandle handle = PopupWindowControl::ShowUndoAlert(
        UndoControl::AlertText(used),
        [alive, callback] {
            SoundManager::PlayClick();
            if (alive.expired()) return;
            // Applied by the undo flow (on the device in the tutorial round).
            if (UndoControl::instance) UndoControl::instance->useUndo(nullptr);
            if (callback) callback(true);
        },
        nullptr, "<sprite=8> Undo Now", std::nullopt, PopupWindowControl::NEW_INSTANCE);
    self->startRoutine([](DialogHandle h, std::string name) -> Routine {
        co_await h;
        if (PopupWindow* w = h.window(); w && w->popupContent) w->popupContent->SetImage(name, "");
    }(handle, UndoControl::AlertPicture(used)));
}

}  // namespace zorvex::board
