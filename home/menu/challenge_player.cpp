/*
 * Works the challenge screens by tapping them as a person would: it sends a challenge to a named
 * player, answers incoming ones, plays the rounds and waits for the opponent. step is called over
 * and over and picks its next action from what is on screen. Off the menu the inner board player
 * takes over; on the menu, dialogs come first, then the route to the challenge set-up, then the
 * slots. inRound_ links the two halves by telling a challenge round from a stray game. failure_,
 * or done_ set by stepSlots, records how the run ended.
 */
#include "home/menu/challenge_player.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "app/dialogs/button_control.h"
#include "app/dialogs/popup_content.h"
#include "app/dialogs/popup_types.h"
#include "app/dialogs/popup_window.h"
#include "game/board/board_control.h"
#include "game/session/game.h"
#include "home/challenges/challenge_control.h"
#include "home/challenges/challenge_rules.h"
#include "home/challenges/challenge_slots_control.h"
#include "home/leaderboards/leaderboard_control.h"
#include "home/menu/menu_control.h"
#include "home/search/search_user.h"
#include "home/top_panel/top_panel_control.h"
#include "home/top_panel/top_players_control.h"
#include "net/connection/connection_effects.h"
#include "platform/engine.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::home {
namespace {

double now() { return Engine::current().clock().time(); }

// Waits on the server are bounded on the wall clock: headless game time runs far ahead of it.
double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string textOf(scene::Node* node) {
    if (!node) return {};
    auto* t = node->getComponentInChildren<scene::Text>(true);
    return t ? t->text() : std::string();
}

bool shown(scene::Node* node) { return node && node->activeInHierarchy(); }

std::int32_t myId() { return Game::payload().user ? Game::payload().user->id : 0; }

// Both players have played every round: WON, LOSE, or a tie that reads "Waiting".
bool finished(const ChallengeActivePayload& c) {
    const ChallengeSides s = SidesOf(c, myId());
    return s.myRounds >= ChallengeActivePayload::MAX_ROUNDS && s.theirRounds >= ChallengeActivePayload::MAX_ROUNDS;
}

bool following(const std::string& name) {
    const auto& user = Game::payload().user;
    if (!user || !user->connections) return false;
    const auto& list = user->connections->following;
    return std::any_of(list.begin(), list.end(), [&](const auto& e) { return e.username == name; });
}

}  // namespace

// The initialiser of board_ reads options_, since the parameter has been moved from by then;
// options_ therefore has to be declared before board_ in the class.
ChallengePlayer::ChallengePlayer(scene::Automation& ui, Options options)
    : ui_(ui), options_(std::move(options)), board_(ui, [this] {
          board::BoardPlayer::Options o = options_.board;
          o.rounds = 1 << 20;  // every round ends on the menu; this player decides when it is done
          return o;
      }()) {
    // Without a name there is no challenge to send, and step goes straight to the slots.
    challengeDone_ = options_.challenge.empty();
}

void ChallengePlayer::say(const std::string& line) const {
    if (options_.board.print) options_.board.print(line);
}

// True only when the tap landed, which callers use to count and report an action; on false they
// can try again at a later step. A null or hidden node fails without a message.
bool ChallengePlayer::tap(scene::Node* node) {
    // As a finger would: at a visible point of it, with nothing else on top there.
    if (!shown(node)) return false;
    if (ui_.tap(node->path())) return true;
    if (ui_.lastError() != lastTapError_) say("(" + ui_.lastError() + ")");
    lastTapError_ = ui_.lastError();
    return false;
}

bool ChallengePlayer::onMenu() const {
    return MainMenuSceneControl::instance && shown(MainMenuSceneControl::instance->menu) &&
           !ui_.findOptional(board::paths::ROOT);
}

// Latches: once true it stays so until step sees a new arrival, even if updatingScores turns on
// again. After an arrival at 10.0 it can turn true just after 11.5 at the earliest.
bool ChallengePlayer::menuSettled() {
    // The arrival has handed the challenges over and the slots have popped in (once per
    // arrival: the periodic refresh later does not touch the challenges).
    if (!settled_) settled_ = menu::instance && !menu::instance->updatingScores && now() - menuSince_ > 1.5;
    return settled_;
}

void ChallengePlayer::step() {
    if (done()) return;
    if (!onMenu()) {
        menuSince_ = -1;
        if (!inRound_ && leaveStrayGame()) return;
        board_.step();  // the start screen, the round and its dialogs
        return;
    }
    // The instance check catches a menu scene that was loaded again with no board in between, as
    // stepSlots does. inRound_ is cleared on an arrival and not on every menu step, because it is
    // set while the old menu is still up.
    if (menuSince_ < 0 || MainMenuSceneControl::instance != menuSeen_) {
        menuSeen_ = MainMenuSceneControl::instance;
        menuSince_ = now();
        settled_ = false;
        if (inRound_) say("challenge round over: back on the menu");
        inRound_ = false;
    }
    if (now() < nextAction_) return;
    nextAction_ = now() + options_.board.thinkSeconds;
    if (board::TopDialog()) {
        if (!handleMenuDialog()) board_.step();  // the menu's own prompts
        return;
    }
    dialogSeen_.clear();
    if (!menuSettled()) return;
    readSlots();
    if (!challengeDone_) {
        stepChallengeRoute();
        return;
    }
    stepSlots();
}

// True means this step is used up and the board player must not act; false lets it go on with
// whatever is on screen.
bool ChallengePlayer::leaveStrayGame() {
    // A game screen this player did not ask for (a round started outside a challenge): leave it
    // for the menu while challenges are left to handle.
    if (!ui_.findOptional(board::paths::ROOT) || !board::BoardControl::instance) return false;
    // A board with a challenge ID is adopted as a challenge round, whoever opened it, so later
    // steps skip this method.
    if (board::BoardControl::instance->challengeID()) {
        inRound_ = true;
        return false;
    }
    // Still true during the pause, or the board player would start on the stray board.
    if (now() < nextAction_) return true;
    nextAction_ = now() + options_.board.thinkSeconds;
    if (auto d = board::TopDialog()) {
        if (d->title == "Return To Main Menu") {
            for (const auto& b : d->buttons)
                if (b.label == "Okay" && tap(b.node)) say("game screen: back to the menu");
            return true;
        }
        return false;  // the tutorial's question and the rest are the board player's
    }
    const board::BoardControl& b = *board::BoardControl::instance;
    // Leaves only from a generated board in play on which currentNumber is still 0; until then the
    // board player carries on. The confirmation dialog is answered above at a later step.
    if (b.State() != board::GameState::Playing || board::BoardControl::IsGenerating() || b.currentNumber != 0) return false;
    if (ui_.tap(board::paths::HOME)) say("game screen: to the menu for the challenges");
    return true;
}

// True means the dialog is dealt with here, even if the step only waited; false passes it to the
// board player, which step then runs.
bool ChallengePlayer::handleMenuDialog() {
    const std::optional<board::VisibleDialog> d = board::TopDialog();
    PopupWindow* w = PopupWindow::instances.empty() ? PopupWindow::instance : PopupWindow::instances.back();
    if (!d || !w) return false;
    // Read it first: a person does not tap a window that is still opening.
    const std::string key = d->title + "\n" + d->message;
    // Title and message together tell a new dialog from the one already being read. One first seen
    // at 20.0 is acted on from 20.5.
    if (key != dialogSeen_) {
        dialogSeen_ = key;
        dialogSince_ = now();
        return true;
    }
    if (now() - dialogSince_ < 0.5) return true;
    // Null for a missing button, which tap turns down, so the branches need no checks of their
    // own.
    auto button = [](const std::unique_ptr<ButtonControl>& b) { return b && b->exists() ? b->Transform() : nullptr; };

    if (PopupWindow::LastTypeIs(PopupType::ChallengeSetup)) {
        if (w->button1 && w->button1->text() == ChallengeControl::kGetUndos) {
            failure_ = "no undos to wager on a challenge";
            return true;
        }
        const int wager = w->popupContent ? std::atoi(w->popupContent->challengeUndosLabel.text().c_str()) : 0;
        // With options_.wager at 3, a label at 1 and each tap adding one, two taps raise it and
        // the next step sends. The cap, 4 taps here, keeps a label that no longer rises from
        // holding the player in this dialog; the request then goes out with the wager shown.
        if (wager < options_.wager && wagerTaps_ < options_.wager + 1 && w->popupContent &&
            w->popupContent->challengeButtonUp) {
            ++wagerTaps_;
            tap(&w->popupContent->challengeButtonUp->node());
            return true;
        }
        // Progress is recorded only when the tap landed; otherwise the dialog is still there and a
        // later step tries again.
        if (tap(button(w->button1))) {
            ++sent_;
            challengeDone_ = true;
            say("challenge set up: " + std::to_string(wager) + " undos wagered, request sent");
        }
        return true;
    }
    if (PopupWindow::LastTypeIs(PopupType::ChallengeAlert)) {
        const bool take = options_.accept;
        if (tap(button(take ? w->button1 : w->button2))) {
            if (take) ++accepted_;
            say(std::string("a challenge awaits: ") + (take ? "accepting it" : "declining it"));
        }
        return true;
    }
    if (PopupWindow::LastTypeIs(PopupType::ChallengePlay)) {
        const bool play = w->button1 && w->button1->text() == "Play" && options_.play;
        scene::Node* close = button(w->closeButton) ? button(w->closeButton) : button(w->button1);
        if (tap(play ? button(w->button1) : close)) {
            if (play) {
                // Set while the menu is still up, so that step gives the coming game screen to the
                // board player instead of leaving it.
                inRound_ = true;
                ++roundsStarted_;
                say("challenge: playing a round");
            } else {
                say("challenge: not this player's turn");
            }
        }
        return true;
    }
    if (d->title == ChallengeSlotsControl::kChallengeTitle || d->title == "Error") {
        refusal_ = d->message;
        say("dialog \"" + d->title + "\": " + d->message);
        if (!d->buttons.empty()) tap(d->buttons.front().node);
        return true;
    }
    return false;
}

// Takes its action from what is on screen now, so a failed tap is simply repeated at a later step.
// An empty slot leads to the search in challenge mode; otherwise the player is followed first and
// then challenged from their card in the follow view.
bool ChallengePlayer::stepChallengeRoute() {
    const std::string& name = options_.challenge;
    TopPlayersControl* top = TopPlayersControl::instance;
    if (!top) return false;
    // 0 stands for not started. The 60 seconds cover the whole route, not one screen, and run on
    // the wall clock because the search waits for the server.
    if (routeSince_ == 0) routeSince_ = wallSeconds();
    if (wallSeconds() - routeSince_ > 60) {
        failure_ = "could not reach the challenge set-up for " + name;
        return false;
    }
    // The search: find the player; in challenge mode (opened from an empty slot) their card's
    // Challenge button opens the set-up, otherwise follow them from it and close it all.
    if (SearchUser::IsVisible() && SearchUser::instance) {
        SearchUser& s = *SearchUser::instance;
        scene::Node& root = s.node();
        // activeSelf counts too: the button can be switched on inside a card that is still closed,
        // and the mode has to be known before a player is picked.
        const bool challengeMode = shown(s.challengeButton) || (s.challengeButton && s.challengeButton->activeSelf());
        if (shown(root.findOptional(SearchUser::kProfile.path))) {
            scene::Node* follow = root.findOptional(SearchUser::kFollow.path);
            if (challengeMode) {
                if (tap(s.challengeButton)) say("search: challenging " + name);
            } else if (following(name) || !follow || !follow->getComponent<scene::Button>()->interactable) {
                tap(root.findOptional(SearchUser::kProfileClose.path));
            } else if (tap(follow)) {
                say("search: following " + name);
            }
            return true;
        }
        // Once the player is followed, the search has done its work; closing it lets a later step
        // open the follow view.
        if (!challengeMode && following(name)) {
            tap(root.findOptional(SearchUser::kClose.path));
            return true;
        }
        for (std::size_t i = 0; i < s.list.size(); ++i) {
            if (s.list[i].username != name) continue;
            scene::Node* row = root.findOptional("Window/List/Viewport/Content/User" + std::to_string(i));
            if (tap(row)) say("search: " + name + " found");
            return true;
        }
        // The first search starts at once; another follows when more than 15 seconds pass without
        // a matching row.
        if (routeTries_ == 0 || wallSeconds() - lookedAt_ > 15) {
            if (routeTries_++ > 3) {
                failure_ = "the search finds no player named " + name;
                return false;
            }
            const std::string input = "SearchUserCanvas/" + std::string(SearchUser::kInput.path);
            if (s.inputField) s.inputField->setText("");
            ui_.type(input, name);
            tap(root.findOptional(SearchUser::kSearch.path));
            lookedAt_ = wallSeconds();
            say("search: looking for " + name);
        }
        return true;
    }
    // An empty challenge slot opens the search in challenge mode.
    if (ChallengeSlotsControl* row = ChallengeSlotsControl::instance;
        row && ChallengeSlotsControl::openSearch && row->node().activeInHierarchy()) {
        for (ChallengeSlotControl* slot : row->visibleSlots) {
            if (!slot->IsEmpty()) continue;
            if (tap(&slot->node())) {
                say("menu: an empty challenge slot, to search for " + name);
                return true;
            }
            // Only the first empty slot is tried; if it cannot be tapped, the route goes on
            // through the follow view.
            break;
        }
    }
    scene::Node& strip = top->node();
    // Their card from the follow view: its Challenge button opens the set-up.
    if (scene::Node* card = top->profileFrame; shown(card)) {
        if (tap(card->findOptional("Challenge"))) say("card: challenging " + name);
        return true;
    }
    scene::Node* friends = strip.findOptional(TopPlayersControl::kFriends.path);
    if (shown(friends)) {
        scene::Node* content = strip.findOptional("Strip/Friends/Circles/List/Viewport/Content");
        if (content && following(name)) {
            for (int i = 0; i < TopPlayersControl::kFollowPortraits; ++i) {
                scene::Node* row = content->findOptional("User" + std::to_string(i));
                if (shown(row) && textOf(row->findOptional("Portrait/Name")) == name) {
                    tap(row);
                    return true;
                }
            }
        }
        if (!following(name) && content) tap(content->findOptional("SearchFriend"));
        return true;
    }
    // The follow view: the strip's friends button where the layout has one, else the
    // leaderboard's Friends tab.
    scene::Node* open = strip.findOptional(TopPlayersControl::kFriendsButton.path);
    if (!shown(open) && LeaderboardControl::instance) open = LeaderboardControl::instance->node().findOptional("Tabs/Friends");
    if (tap(open)) say("menu: the follow view");
    return true;
}

// Keeps one label per visible slot, with an empty string for an empty slot, so labels_ and
// visibleSlots share their index.
void ChallengePlayer::readSlots() {
    labels_.clear();
    ChallengeSlotsControl* row = ChallengeSlotsControl::instance;
    if (!row) return;
    for (ChallengeSlotControl* s : row->visibleSlots)
        labels_.push_back(s->IsEmpty() || !s->label ? std::string() : s->label->text());
}

bool ChallengePlayer::stepSlots() {
    ChallengeSlotsControl* row = ChallengeSlotsControl::instance;
    if (!row) return false;
    // The follow view open from the challenge: back to the strip first.
    if (TopPlayersControl::instance) {
        scene::Node& strip = TopPlayersControl::instance->node();
        if (shown(strip.findOptional(TopPlayersControl::kFriends.path))) {
            scene::Node* back = strip.findOptional(TopPlayersControl::kBack.path);
            if (!shown(back) && LeaderboardControl::instance) back = LeaderboardControl::instance->node().findOptional("Tabs/Daily");
            if (tap(back)) say("menu: back from the follow view");
            return true;
        }
    }
    if (!row->node().activeInHierarchy()) {
        // The row lives on the profile screen: open it from the bar's portrait.
        if (TopPanelControl::instance)
            if (tap(TopPanelControl::instance->node().findOptional(TopPanelControl::kPortrait.path)))
                say("menu: the profile screen, where the challenges are");
        return true;
    }
    bool waiting = false;
    const std::size_t n = std::min<std::size_t>(row->slots.size(), row->visibleSlots.size());
    for (std::size_t i = 0; i < n; ++i) {
        ChallengeSlotControl* slot = row->visibleSlots[i];
        const ChallengeActivePayload& c = row->slots[i];
        const std::string& label = labels_[i];
        if ((label == "NEW" && options_.accept) || (label == "Your Turn" && options_.play)) {
            if (tap(&slot->node())) say("challenge slot \"" + label + "\": tapping it");
            waitingSince_ = -1;
            return true;
        }
        // Requested and an unfinished Waiting keep the player waiting. A tie also reads Waiting,
        // but with all rounds played by both sides there is no move left to wait for, and a NEW
        // that is not to be accepted adds nothing.
        if (label == "Requested" || (label == "Waiting" && !finished(c)) || (label == "NEW" && !options_.accept))
            waiting = waiting || label != "NEW";
    }
    if (!waiting || options_.waitSeconds <= 0) {
        done_ = true;
        std::string seen;
        for (const auto& l : labels_)
            if (!l.empty()) seen += (seen.empty() ? "" : ", ") + l;
        say("challenges: nothing more to do (" + (seen.empty() ? std::string("none") : seen) + ")");
        return false;
    }
    if (waitingSince_ < 0) waitingSince_ = wallSeconds();
    if (wallSeconds() - waitingSince_ > options_.waitSeconds) {
        done_ = true;
        say("challenges: still waiting for the opponent; giving up after " + std::to_string(int(options_.waitSeconds)) + " s");
        return false;
    }
    if (lookedAgainAt_ == 0) lookedAgainAt_ = wallSeconds();
    if (wallSeconds() - lookedAgainAt_ > options_.lookAgainSeconds) {
        lookedAgainAt_ = wallSeconds();
        say("challenges: waiting for the opponent; opening the menu again");
        // A new arrival is what brings the challenges up to date. The load also gives step a new
        // menu instance, so the slots settle again and are read afresh.
        ConnectionEffects::current().LoadScene(MainMenuSceneControl::SCENE);
    }
    return true;
}

}  // namespace zorvex::home
