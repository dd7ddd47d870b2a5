/*
 * Drives the home page: it writes the day's jackpot amounts from the session's payload and routes
 * the page's buttons to a round, the help overlays and the profile. awake() binds the parts and
 * subscribes the buttons, and the other methods work on what it bound. A routine from start()
 * tries each frame until prizes exist, while update() rewrites the labels on its own clock. The
 * static calls go through `instance` and have no effect when it is null.
 */
#include "home/menu/home_screen_control.h"

#include "app/sound/sound_manager.h"
#include "game/session/game.h"
#include "game/views/board_challenge_control.h"
#include "home/challenges/challenge_slots_control.h"
#include "home/menu/menu_control.h"
#include "home/neighbours.h"
#include "net/records/number_format.h"

namespace zorvex::home {

using scene::Node;

HomeScreenControl* HomeScreenControl::instance = nullptr;

namespace {
// Null passes through, so an absent optional part yields a null label, which awake() tests before
// use.
scene::Text* textOf(Node* n) { return n ? n->getComponent<scene::Text>() : nullptr; }
}  // namespace

void HomeScreenControl::awake() {
    instance = this;
    jackpotContent = bindChild(kJackpot);
    dailyJackpotValue = textOf(bindChild(kDaily));
    instantJackpotValue = textOf(bindChild(kInstant));
    yourJackpot = textOf(bindChild(kYours));
    jackpotMax = textOf(bindChild(kMax));
    if (yourJackpot) yourJackpot->setText("");
    if (jackpotMax) jackpotMax->setText("");
    playButton = bindChild(kPlay);
    tutorialOverlay = bindChild(kTutorialOverlay);
    slotsOffset = bindChild(kSlotsOffset);
    if (tutorialOverlay) tutorialOverlay->setActive(false);
    auto on = [this](const scene::BoundChild& child, void (HomeScreenControl::*action)()) {
        // Optional buttons missing from the scene are skipped; a node that is bound must carry a
        // Button, as the component is used without a test.
        if (Node* n = bindChild(child))
            events_ += n->getComponent<scene::Button>()->onClick.subscribe([this, action] { (this->*action)(); });
    };
    on(kPlay, &HomeScreenControl::PlayButton);
    on(kHelpChallenges, &HomeScreenControl::HelpChallenges);
    on(kHelpLeaderboard, &HomeScreenControl::HelpLeaderboard);
    on(kProfile, &HomeScreenControl::OnProfileButton);
    on(kJackpotInfo, &HomeScreenControl::OnShowJackpotInfo);
}

void HomeScreenControl::start() {
    // The labels are written as soon as a feed with prizes is installed.
    startRoutine([](HomeScreenControl* self) -> Routine {
        while (!self->writeJackpots()) co_await nextFrame();
    }(this));
}

void HomeScreenControl::onEnable() {
    if (!slotsOffset) return;
    // A frame later, so the row has made itself at home wherever it starts (the profile screen's
    // strip) before the page takes it back.
    startRoutine([](HomeScreenControl* self) -> Routine {
        co_await nextFrame();
        // The page may have been hidden during the frame's wait, and a hidden page must not take
        // the row from the screen that now shows it.
        if (self->node().activeInHierarchy()) ChallengeSlotsControl::SetParent(self->slotsOffset);
    }(this));
}

void HomeScreenControl::onDestroy() {
    // A newer screen may already have put itself in `instance`; clearing it regardless would cut
    // that one off.
    if (instance == this) instance = nullptr;
}

bool HomeScreenControl::writeJackpots() {
    const Payload& p = Game::payload();
    if (!p.game || !p.game->config || !p.game->config->prizes) return false;
    const Prizes& prizes = *p.game->config->prizes;
    // A prize without a displayable amount leaves its label's text as it was. The result is still
    // true, so the routine in start() ends once the prizes record exists.
    if (auto d = Prizes::Shown(prizes.daily)) dailyJackpotValue->setText(*d);
    if (auto j = Prizes::Shown(prizes.jackpot)) instantJackpotValue->setText(*j);
    return true;
}

void HomeScreenControl::update() {
    // The challenge row belongs with the page's title: the tab that shows the leaderboard in
    // its place hides both.
    if (slotsOffset && slotsOffset->activeSelf() != jackpotContent->activeSelf()) slotsOffset->setActive(jackpotContent->activeSelf());
    if (time() < timer) return;
    // The timer is set before the write is tried: a pass at 5 s without prizes is not repeated
    // here until 16 s. The routine in start() covers that gap by trying every frame.
    timer = time() + 11;
    if (!writeJackpots()) return;
    // Off and on again: the amounts' entrance plays once more.
    jackpotContent->setActive(false);
    jackpotContent->setActive(true);
}

void HomeScreenControl::Show() {
    if (instance) instance->node().setActive(true);
}
void HomeScreenControl::Hide() {
    if (instance) instance->node().setActive(false);
}
void HomeScreenControl::HidePlayButton() {
    if (instance && instance->playButton) instance->playButton->setActive(false);
}

// True while either help overlay exists and is shown together with its parents.
// menu::OverlayVisible() asks this to hold prompts back.
bool HomeScreenControl::IsOnboardVisible() {
    if (!instance) return false;
    auto shown = [](Node* n) { return n && n->activeInHierarchy(); };
    return shown(instance->helpChallenges) || shown(instance->helpLeaderboard);
}

void HomeScreenControl::PlayButton() {
    SoundManager::PlayClick();
    board::BoardChallengeControl::challengeInfo.reset();  // a plain round: no challenge strip
    // No id is passed, so the default empty one makes this a plain round.
    MainMenuSceneControl::StartGame();
}

// Creates an overlay on first use and keeps it in `kept`; later calls just activate the same node.
// The node is returned only when newly made, so null tells the caller that its panels are already
// set up.
Node* HomeScreenControl::help(Node*& kept) {
    if (kept) {
        kept->setActive(true);
        return nullptr;
    }
    // The overlay becomes a sibling of the page, or its child when the page has no parent.
    Node* parent = node().parent() ? node().parent() : &node();
    kept = HelpCarousel::current().Create(*parent);
    return kept;
}

void HomeScreenControl::HelpChallenges() {
    SoundManager::PlayClick();
    if (Node* made = help(helpChallenges)) HelpCarousel::current().HideLeaderboardPanels(*made);
}

void HomeScreenControl::HelpLeaderboard() {
    SoundManager::PlayClick();
    // The panel choice and the start index are applied once, at creation. Reopening the kept
    // overlay does not set the index again.
    if (Node* made = help(helpLeaderboard)) {
        HelpCarousel::current().HideChallengePanels(*made);
        HelpCarousel::current().SetInitialIndex(*made, 3);
    }
}

void HomeScreenControl::OnProfileButton() {
    SoundManager::PlayClick();
    MenuOverlays::current().ShowProfile();
    // Hiding deactivates the whole page; when Show() brings it back, onEnable() reclaims the
    // challenge row.
    Hide();
}

void HomeScreenControl::OnShowJackpotInfo() { MenuOverlays::current().ShowJackpotInfo(); }

void HomeScreenControl::onTutorial(bool state) {
    if (tutorialOverlay) tutorialOverlay->setActive(state);
}

}  // namespace zorvex::home
