/*
 * Ties controller names to C++ classes with one addController call per class: the template
 * argument gives the class and the string gives the name. The calls pass nothing to each other and
 * share no local state. The name is a plain literal that the compiler does not check against the
 * class, so renaming a class leaves the registered name as it was.
 */
#include "game/board/register_screens.h"

#include "game/board/block_control.h"
#include "game/board/board_control.h"
#include "game/summary/game_over_control.h"
#include "game/summary/gameplay_scene_control.h"
#include "game/summary/new_game_over_control.h"
#include "game/summary/win_process.h"
#include "game/undo/undo_control.h"
#include "game/undo/undo_purchase_window.h"
#include "game/tutorial/tutorial.h"
#include "game/views/big_block_control.h"
#include "game/views/board_challenge_control.h"
#include "game/views/bonus_zone_control.h"
#include "game/views/header_control.h"
#include "game/speedplay/speed_play_control.h"
#include "game/views/ingame_scores.h"
#include "game/views/jackpot_banner.h"
#include "game/views/score_button_control.h"
#include "game/views/small_components.h"
#include "platform/scene/layout_file.h"

namespace zorvex::board {

// A layout that names one of these controllers depends on this having run, so the call belongs
// ahead of the first screen load.
void RegisterGameScreens() {
    using scene::ComponentRegistry;
    // A new controller needs its own line here and its header included above, since the template
    // argument has to be a declared type.
    ComponentRegistry::addController<BoardControl>("BoardControl");
    ComponentRegistry::addController<BlockControl>("BlockControl");
    ComponentRegistry::addController<BigBlockControl>("BigBlockControl");
    ComponentRegistry::addController<ScoreButtonControl>("ScoreButtonControl");
    ComponentRegistry::addController<HeaderControl>("HeaderControl");
    ComponentRegistry::addController<BonusZoneControl>("BonusZoneControl");
    ComponentRegistry::addController<IngameScores>("IngameScores");
    ComponentRegistry::addController<IngameScoreControl>("IngameScoreControl");
    ComponentRegistry::addController<BoardChallengeControl>("BoardChallengeControl");
    ComponentRegistry::addController<TileSpin>("TileSpin");
    ComponentRegistry::addController<ButtonState>("ButtonState");
    ComponentRegistry::addController<AnimHelper>("AnimHelper");
    ComponentRegistry::addController<NewGameOverControl>("NewGameOverControl");
    ComponentRegistry::addController<GameOverRanking>("GameOverRanking");
    ComponentRegistry::addController<GameOverControl>("GameOverControl");
    ComponentRegistry::addController<GameplaySceneControl>("GameplaySceneControl");
    ComponentRegistry::addController<ContentScaler>("ContentScaler");
    ComponentRegistry::addController<HeaderScaler>("HeaderScaler");
    ComponentRegistry::addController<WinProcess>("WinProcess");
    ComponentRegistry::addController<UndoControl>("UndoControl");
    ComponentRegistry::addController<UndoPurchaseWindow>("UndoPurchaseWindow");
    ComponentRegistry::addController<UndoButton>("UndoButton");
    ComponentRegistry::addController<SpeedPlayControl>("SpeedPlayControl");
    ComponentRegistry::addController<JackpotBanner>("JackpotBanner");
    // These two classes live in a nested namespace but are registered under the bare class name,
    // so names in this list must stay distinct across namespaces.
    ComponentRegistry::addController<tutorial::Tutorial>("Tutorial");
    ComponentRegistry::addController<tutorial::TutorialHighlight>("TutorialHighlight");
}

}  // namespace zorvex::board
