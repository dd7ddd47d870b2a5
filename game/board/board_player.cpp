/*
 * Plays the board game by polling the screen: each step() call looks for the front-most thing that
 * wants an answer and deals with that alone. Sign-in comes first, then an advertisement, the shop,
 * a dialog, the menu, the tutorial, the win screen, the summary and last the board itself, so a
 * layer that covers others is settled before what lies under it. The screen is read afresh on each
 * look; the members keep only what it cannot tell, such as when something was first seen, what was
 * tried this round and the running totals. Results collect in results_ until enough rounds are
 * read or too many errors end the run.
 */
#include "game/board/board_player.h"

#include <cstdlib>

#include "app/dialogs/popup_types.h"
#include "app/dialogs/popup_window.h"
#include "game/board/board_control.h"
#include "game/summary/win_process.h"
#include "platform/in_app_browser.h"
#include "platform/engine.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::board {
namespace {

// Every wait here is measured on the engine's clock, so delays follow game time.
double now() { return Engine::current().clock().time(); }

// The text without markup, on one line.
std::string plain(const std::string& text) {
    // First pass: drops everything from '<' to '>' and turns line breaks into spaces. "<sprite=8>
    // Undo Now" leaves " Undo Now".
    std::string out;
    bool tag = false;
    for (char c : text) {
        if (c == '<') tag = true;
        else if (c == '>') tag = false;
        else if (!tag) out += c == '\n' ? ' ' : c;
    }
    // Second pass: a space is kept only after a non-space character, so leading spaces go and runs
    // shrink to one; the loop below trims the end. " Undo Now" becomes "Undo Now", which is what
    // the label comparisons in handleDialog rely on.
    std::string squeezed;
    for (char c : out)
        if (!(c == ' ' && (squeezed.empty() || squeezed.back() == ' '))) squeezed += c;
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    return squeezed;
}

// Hidden or missing buttons are left out, so an index in d.buttons is not the window's button
// number: with button0 hidden, the front entry is button1.
void addButton(VisibleDialog& d, const std::unique_ptr<ButtonControl>& b) {
    if (!b || !b->exists() || !b->Transform()->activeInHierarchy()) return;
    d.buttons.push_back({plain(b->text()), b->Transform()});
}

// Accepts one to four plain digits. The limit keeps the later atoi well inside int range, and with
// no sign allowed a parsed value can never be confused with the -1 of an empty slot.
bool isNumber(const std::string& s) {
    if (s.empty() || s.size() > 4) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

// Node names count from 1 and the panel is split after 18 slots: index 17 gives
// "/BlocksPanel/LeftSide/18" and index 18 gives "/BlocksPanel/RightSide/19".
std::string paths::Slot(int index) {
    return std::string(ROOT) + (index < 18 ? "/BlocksPanel/LeftSide/" : "/BlocksPanel/RightSide/") + std::to_string(index + 1);
}

std::optional<VisibleDialog> TopDialog() {
    PopupWindow* w = nullptr;
    // Stacked copies come first, the newest at the back of the list; the shared single window is
    // considered only when there are no copies.
    if (!PopupWindow::instances.empty()) {
        w = PopupWindow::instances.back();
    } else if (PopupWindow::IsVisible()) {
        w = PopupWindow::instance;
    }
    // Both the window's node and its inner frame must be active, otherwise a window object that
    // merely exists would block play as if it were open.
    if (!w || !w->node().activeInHierarchy() || !w->windowTrans || !w->windowTrans->activeInHierarchy()) return std::nullopt;
    // The button entries hold plain pointers into the window's nodes, so the result is meant for
    // use at once; step() fetches a new one on each look.
    VisibleDialog d;
    d.title = plain(w->titleLabel.text());
    if (w->popupContent) d.message = plain(w->popupContent->messageLabel.text());
    addButton(d, w->button0);
    addButton(d, w->button1);
    addButton(d, w->button2);
    return d;
}

// The header initialises startup_ from ui_ and options_. Members are built in declaration order,
// so those two must stay declared above startup_.
BoardPlayer::BoardPlayer(scene::Automation& ui, Options options) : ui_(ui), options_(std::move(options)) {}

void BoardPlayer::say(const std::string& line) const {
    if (options_.print) options_.print(line);
}

// With an even count the upper of the two middle slots is taken: for {4, 5, 6, 7} the index is 4 /
// 2 = 2, which gives 6. An empty list gives -1.
int BoardPlayer::ChooseSlot(const std::vector<int>& legal) {
    if (legal.empty()) return -1;
    return legal[legal.size() / 2];
}

rules::Board BoardPlayer::board() const {
    rules::Board b;
    for (int i = 0; i < rules::SLOT_COUNT; ++i) {
        const std::string slot = paths::Slot(i);
        // The value is read only while the tile is shown. A hidden tile yields an empty string,
        // which isNumber rejects, so the slot counts as empty whatever its label still holds.
        const std::string value = ui_.isActive(slot + "/Tile") ? ui_.text(slot + "/Value") : std::string();
        b[static_cast<std::size_t>(i)] = isNumber(value) ? std::atoi(value.c_str()) : -1;
    }
    return b;
}

std::string BoardPlayer::boardRow() const {
    std::string row;
    const rules::Board b = board();
    for (int i = 0; i < rules::SLOT_COUNT; ++i) {
        if (i) row += ' ';
        const int v = b[static_cast<std::size_t>(i)];
        row += v > 0 ? std::to_string(v) : std::string(".");
    }
    return row;
}

int BoardPlayer::filledSlots() const { return rules::filledCount(board()); }

int BoardPlayer::waitingNumber() const {
    if (!ui_.findOptional(paths::TILE_VALUE)) return 0;
    const std::string value = ui_.text(paths::TILE_VALUE);
    // The number is still to be placed only while the tile's slot label reads "?". Any other
    // label, or a value that is not a number, counts as nothing waiting.
    if (ui_.text(paths::TILE_SLOT) != "?" || !isNumber(value)) return 0;
    return std::atoi(value.c_str());
}

bool BoardPlayer::tapNode(scene::Node& node) {
    // Dialog copies share their root's name, so a tap goes by position, checked like a
    // person's finger: what is on top there must be the button.
    scene::SceneManager* scenes = scene::SceneManager::current();
    if (!scenes || !node.activeInHierarchy()) return false;
    const scene::Vec2 p = node.worldRect().center();
    bool inside = false;
    // The ray usually meets the front-most node, which may be a child of the button such as its
    // label, so the search climbs the parents until it finds the button itself.
    for (scene::Node* h = scenes->raycast(p); h; h = h->parent())
        if (h == &node) inside = true;
    if (!inside) return false;
    return ui_.tapAt(p);
}

void BoardPlayer::step() {
    if (done()) return;
    // Limits the pace of looks as well as taps: the next time is set before anything is examined,
    // so a look that finds nothing to do also costs thinkSeconds.
    if (now() < nextAction_) return;
    nextAction_ = now() + options_.thinkSeconds;
    // The start screen first: signing in as a new player would.
    if (startup_.step()) return;

    // A full-screen advertisement (in the window): closed once its countdown allows it.
    if (ui_.findOptional(paths::AD_CLOSE) && ui_.isActive(paths::AD_CLOSE)) {
        // The step ends here whether or not the tap lands, so play underneath waits until the
        // overlay is gone and a missed tap is repeated on the next look.
        if (ui_.tap(paths::AD_CLOSE)) say("advertisement watched: closing it");
        return;
    }
    // True means the shop used up this step. With a dialog above the shop it returns false, and
    // the dialog branch below takes over.
    if (handleShop()) return;
    if (std::optional<VisibleDialog> dialog = TopDialog()) {
        // Read it first: a person does not tap a window that is still opening.
        const std::string key = dialog->title + "\n" + dialog->message;
        // A dialog is recognised by its text, and new text restarts the reading time. With the
        // default 0.3 s between looks, it is noted on the first look, still too fresh on the
        // second at about 0.3 s, and answered on the third at about 0.6 s.
        if (key != dialogSeen_) {
            dialogSeen_ = key;
            dialogSince_ = now();
            return;
        }
        if (now() - dialogSince_ < 0.5) return;
        handleDialog(*dialog);
        return;
    }
    // With no dialog up the memory is cleared, so the same message opening again later gets its
    // full reading time. A real key contains at least the line break and so never equals the
    // cleared value.
    dialogSeen_.clear();

    if (!ui_.findOptional(paths::ROOT)) {
        // The stand-in menu: back into the game.
        if (ui_.findOptional(paths::MENU_PLAY) && ui_.isActive(paths::MENU_PLAY)) {
            say("menu: play");
            ui_.tap(paths::MENU_PLAY);
        }
        return;  // otherwise the screen is loading
    }
    if (options_.skipTutorial && ui_.findOptional(paths::TUTORIAL) && ui_.isActive(paths::TUTORIAL_WINDOW)) {
        // The first game on a device is the tutorial: the back key asks to skip it.
        say("tutorial: skipping it");
        // The answer to the question this brings up is given by the "Skip Tutorial" branch of
        // handleDialog on a later look.
        ui_.pressBack();
        return;
    }
    if (ui_.isActive(paths::WIN)) {
        // A negative time means the win screen was not up on the last look at the board. Both
        // delays below count from this first sighting, not from the opening of the claim page.
        if (winSeenAt_ < 0) {
            winSeenAt_ = now();
            say("all 33 slots filled: the round is won");
        } else if (board::WinProcess::PageOpen()) {
            // The claim page is up in the in-app browser: a player reads it and presses Done.
            if (now() - winSeenAt_ > 3.0) {
                say("claim page seen: closing the browser");
                InAppBrowser::current().close();
            }
        } else if (now() - winSeenAt_ > 1.5) {
            say("tapping to claim the jackpot");
            // Repeated on each look after 1.5 s until the claim page opens or the win screen goes
            // away.
            ui_.tapAt(ui_.find(paths::WIN).worldRect().center());
        }
        return;
    }
    winSeenAt_ = -1;
    if (ui_.isActive(paths::SUMMARY)) {
        if (!ui_.isActive(paths::SUMMARY_RANKING)) return;  // the reveal is still running
        // The summary is read once and Continue is tapped on a later look. The flag stays set
        // until that tap lands, so a failed tap cannot record the same round twice.
        if (!summaryRead_) {
            readSummary();
            summaryRead_ = true;
            // The round just read is already counted: with rounds = 1 the first summary ends the
            // run and Continue is not tapped.
            if (static_cast<int>(results_.size()) >= options_.rounds) {
                done_ = true;  // the summary stays on screen
                return;
            }
            return;
        }
        say("continue: the next round");
        if (ui_.tap(paths::CONTINUE)) {
            // Only the per-round state starts over. errors_ is left alone, so maxErrors covers the
            // whole run and not a single round.
            summaryRead_ = false;
            tookBackThisRound_ = false;
            undosThisRound_ = 0;
            rescueFailures_ = 0;
        }
        return;
    }

    if (takeBackSlot_ >= 0) {
        // The tile is where it was put: take it back before anything else.
        const int slot = takeBackSlot_;
        // Cleared before the tap, so a take-back is tried once and a failed one is not repeated.
        takeBackSlot_ = -1;
        if (!ui_.tap(paths::Slot(slot))) return;
        ++takeBacks_;
        say("take back: the tile is lifted off slot " + std::to_string(slot + 1) + " [" + boardRow() + "]");
        return;
    }
    const int number = waitingNumber();
    if (number > 0) {
        const rules::Board b = board();
        // legalSlots fills the front of this fixed array with indexes from 0 and returns how many
        // are valid; the rest must not be read. The log adds 1 to show slot numbers.
        std::array<int, rules::SLOT_COUNT> slots{};
        const int n = rules::legalSlots(b, number, slots);
        if (n == 0) return;  // the screen settles the loss
        const std::vector<int> legal(slots.begin(), slots.begin() + n);
        const int slot = ChooseSlot(legal);
        const bool toTakeBack = options_.takeBack && !tookBackThisRound_;
        // A tap that does not land changes no counters, and the next look works the move out again
        // from the screen.
        if (!ui_.tap(paths::Slot(slot))) return;
        ++moves_;
        say("move " + std::to_string(moves_) + ": dealt " + std::to_string(number) + " -> slot " + std::to_string(slot + 1) +
            " (legal " + std::to_string(legal.front() + 1) + "-" + std::to_string(legal.back() + 1) + ")   [" + boardRow() + "]");
        if (toTakeBack) {
            // Set when the tile is placed, not when it is lifted, so when the same number waits
            // again it is placed for good. That second placement counts as another move.
            tookBackThisRound_ = true;
            takeBackSlot_ = slot;
        }
        return;
    }
    // Reached only when no number is waiting and nothing covers the board.
    if (ui_.isInteractable(paths::SPIN)) {
        if (ui_.tap(paths::SPIN)) say("spin");
    }
}

void BoardPlayer::readSummary() {
    const std::string panel = std::string(paths::SUMMARY) + "/Panel/";
    RoundResult r;
    r.won = ui_.isActive(panel + "Banners/Victory") || ui_.isActive(panel + "Banners/Jackpot");
    r.score = std::atoi(ui_.text(panel + "Rows/Score/Value").c_str());
    {
        // Keeping only the digits turns "1,234" into 1234, where atoi on the raw text would stop
        // at 1. With no digits at all, todayTotal keeps its -1.
        std::string digits;  // the total is shown with thousands separators
        for (const char c : ui_.text(panel + "Rows/Today/Total"))
            if (c >= '0' && c <= '9') digits += c;
        if (!digits.empty()) r.todayTotal = std::atoi(digits.c_str());
    }
    // The undo-used icons beside the board count the undos applied.
    r.undosUsed = 0;
    for (int i = 1; i <= 3; ++i)
        if (ui_.findOptional(std::string(paths::UNDO_USED) + "/" + std::to_string(i)) &&
            ui_.isActive(std::string(paths::UNDO_USED) + "/" + std::to_string(i)))
            ++r.undosUsed;
    std::string line = std::string("summary: ") + (r.won ? "won" : "round over") + ", round score " + ui_.text(panel + "Rows/Score/Value");
    if (ui_.isActive(panel + "Rows/Final")) line += ", final score " + ui_.text(panel + "Rows/Final/Value");
    line += ", today " + ui_.text(panel + "Rows/Today/Total") + " (rank " + ui_.text(panel + "Rows/Today/Rank") + ")";
    std::string neighbours;
    for (int i = 0; i < 3; ++i) {
        const std::string e = panel + "Ranking/" + std::to_string(i);
        // Entries that are absent or hidden are skipped, so the list may hold fewer than three
        // neighbours.
        if (!ui_.findOptional(e) || !ui_.isActive(e)) continue;
        neighbours += (neighbours.empty() ? "" : ", ") + ui_.text(e + "/Portrait/Title") + " " + ui_.text(e + "/Portrait/Frame/Name") + " " +
                      ui_.text(e + "/Portrait/Points/Value");
    }
    if (!neighbours.empty()) line += "; neighbours: " + neighbours;
    r.summary = line;
    results_.push_back(r);
    say(line);
}

void BoardPlayer::handleDialog(const VisibleDialog& d) {
    // Matches the start of a label and lets the first matching button decide: if its tap fails, no
    // later match is tried.
    auto press = [&](const std::string& prefix) {
        for (const auto& b : d.buttons)
            if (b.label.rfind(prefix, 0) == 0 && b.node) return tapNode(*b.node);
        return false;
    };
    auto pressFirst = [&] { return !d.buttons.empty() && d.buttons.front().node && tapNode(*d.buttons.front().node); };
    auto has = [&](const std::string& prefix) {
        for (const auto& b : d.buttons)
            if (b.label.rfind(prefix, 0) == 0) return true;
        return false;
    };

    if (d.title == "New message") {
        if (press("Use code")) {
            signedUp_ = true;
            say("a confirmation code arrived by message: confirming the phone");
        }
        return;
    }
    // Needed where one label begins another: press("Undo Now") would also match a button starting
    // with "Undo Now (", the form used for paying with coins.
    auto pressExactly = [&](const std::string& label) {
        for (const auto& b : d.buttons)
            if (b.label == label && b.node) return tapNode(*b.node);
        return false;
    };
    // The lesson before the first undo offer: any tap turns its page.
    if (PopupWindow::LastTypeIs(PopupType::UndoTutorial1) || PopupWindow::LastTypeIs(PopupType::UndoTutorial2) ||
        PopupWindow::LastTypeIs(PopupType::UndoTutorial3)) {
        if (PopupWindow* w = PopupWindow::instance; w && w->windowTrans) ui_.tapAt(w->windowTrans->worldRect().center());
        say("the undo lesson: next page");
        return;
    }
    // After two failed rescues in a round the offer is declined. Without this limit a rescue that
    // keeps failing would lead back to the same offer forever.
    const bool rescuing = options_.takeUndo && options_.rescue != Rescue::None && rescueFailures_ < 2;
    // The undo offer is known by its "End Round" button, not by its title. A rescue whose button
    // is missing or whose tap does not land also ends in declining.
    if (has("End Round")) {
        if (!rescuing) {
            declineOffer("undo offer declined");
        } else if (options_.rescue == Rescue::Video && pressExactly("Undo Now")) {
            ++videosStarted_;
            ++undosThisRound_;
            say("no free slot fits: watching an advertisement for a free undo");
        } else if (options_.rescue != Rescue::Video && press("Undo Now (")) {
            ++undosThisRound_;
            say("no free slot fits: taking the undo");
        } else {
            declineOffer("no rescue to take");
        }
        return;
    }
    if (d.title == "SPEED PLAY!") {
        if (options_.beginSpeedPlay && press("BEGIN SPEED PLAY")) {
            ++speedPlays_;
            say("speed play offered: beginning it");
        } else if (press("SAVE FOR LATER") || press("SKIP")) {
            say("speed play offered: not now");
        }
        return;
    }
    if (d.title == "SPEED PLAY" && press("CONTINUE ROUND")) {
        say("the speed play is over: the round goes on");
        return;
    }
    if (d.title == "Skip Tutorial") {
        if (press(options_.skipTutorial ? "Yes" : "No")) say(options_.skipTutorial ? "tutorial skipped" : "tutorial goes on");
        return;
    }
    if (d.title == "Not Enough Undos") {
        // Only the Shop rescue goes on to buy; handleShop takes over once the shop is showing.
        // With Coins, running short means giving the undo up.
        if (rescuing && options_.rescue == Rescue::Shop && press("Purchase Undo Coins")) {
            say("not enough undos: to the shop");
        } else if (rescuing && options_.rescue == Rescue::Video && pressExactly("Undo Now")) {
            ++videosStarted_;
            say("not enough undos: watching an advertisement");
        } else {
            say("not enough undos");
            declineOffer("declined");
        }
        return;
    }
    if (d.title == "Undo" || d.title == "Purchase") {
        // A rescue that did not work (no video, refused): back to the offer.
        ++rescueFailures_;
        say("dialog \"" + d.title + "\": " + d.message);
        pressFirst();
        return;
    }
    if (d.title == "Contacts" || d.title == "Permission Required") {
        say("dialog \"" + d.title + "\": " + d.message);
        // The first button is tried only when no "Close" button could be tapped.
        press("Close") || pressFirst();
        return;
    }
    // Anything else (an error, "Sorry"): read it and take its first button, which retries. An
    // error while the board waits in the undo offer is a rescue that did not work.
    if (d.title == "Error" && ui_.findOptional(paths::ROOT) && BoardControl::instance &&
        BoardControl::State() == GameState::NoMoves)
        ++rescueFailures_;
    // Counts before comparing: with maxErrors = 12, twelve dialogs are answered and the thirteenth
    // sets failure_. That makes done() true, so step() does nothing from then on.
    if (++errors_ > options_.maxErrors) {
        failure_ = "too many errors; the last: " + d.title + ": " + d.message;
        return;
    }
    say("dialog \"" + d.title + "\": " + d.message);
    pressFirst();
}

}  // namespace zorvex::board

namespace zorvex::board {

// The match is exact and case-sensitive; nullopt lets the caller tell a mistyped name from "none".
std::optional<BoardPlayer::Rescue> BoardPlayer::ParseRescue(const std::string& name) {
    if (name == "none") return Rescue::None;
    if (name == "coins") return Rescue::Coins;
    if (name == "shop") return Rescue::Shop;
    if (name == "video") return Rescue::Video;
    return std::nullopt;
}

void BoardPlayer::declineOffer(const std::string& why) {
    // The back key puts the offer away: the round ends.
    say("no free slot fits: " + why + ", the round ends");
    ui_.pressBack();
}

bool BoardPlayer::handleShop() {
    if (!ui_.findOptional(paths::SHOP) || !ui_.isActive(paths::SHOP)) {
        // Forgetting the time while the shop is closed gives the next opening its own reading
        // delay and ends any wait left from a purchase.
        shopSince_ = -1;
        return false;
    }
    if (TopDialog()) return false;  // a dialog above the shop comes first
    if (shopSince_ < 0) {
        shopSince_ = now();
        return true;
    }
    if (now() - shopSince_ < 0.5) return true;  // read the offers
    const std::string entry = paths::SHOP_ENTRY + std::to_string(options_.shopEntry);
    if (ui_.findOptional(entry) && ui_.isActive(entry)) {
        if (ui_.tap(entry)) {
            ++purchasesStarted_;
            say("shop: buying " + plain(ui_.text(entry + "/Name")) + " for " + ui_.text(entry + "/Cost/Text"));
            // A start time in the future keeps the elapsed time negative, so the check above holds
            // for 30.5 s in all: bought at 100, the next attempt comes at 130.5 at the earliest,
            // unless the shop closes first.
            shopSince_ = now() + 30;  // a purchase is out: wait for its end
        }
        return true;
    }
    // Counts as a failed rescue, so a shop without the wanted entry cannot send the player back
    // and forth endlessly.
    ++rescueFailures_;
    say("shop: nothing to buy; closing it");
    ui_.tap(paths::SHOP_CLOSE);
    return true;
}

}  // namespace zorvex::board
