/*
 * Plays the demo round from the outside, reading what the scene shows and answering with taps.
 * Each call to step() that is due looks at the screen once, and an open dialog comes first: it is
 * read, left standing for a moment, then answered by its title. With no dialog open, a glowing
 * slot gets the dealt number, and if none glows the spin button is tapped when it can be. Slot
 * paths and dialog titles must match what the round screen builds, since the lookups go by those
 * strings.
 */
#include "app/demo/demo_player.h"

#include "app/demo/demo_round_control.h"
#include "app/dialogs/popup_window.h"
#include "platform/engine.h"
#include "platform/scene/scene_manager.h"

namespace zorvex {
namespace {

constexpr const char* ROOT = "DemoRoundCanvas";

// Slot indexes count from zero while the scene names count from one, so index 6 gives
// "DemoRoundCanvas/Board/Slots/7".
std::string slotPath(int index) { return std::string(ROOT) + "/Board/Slots/" + std::to_string(index + 1); }

double now() { return Engine::current().clock().time(); }

// The text without markup, on one line.
std::string plain(const std::string& text) {
    // Dialog text such as "Score: <b>12</b>\n\nToday" comes out as "Score: 12 Today": tags go,
    // line breaks become spaces, and the second pass folds runs of spaces and trims the ends. A
    // "<" that is not closed swallows the rest of the text.
    std::string out;
    bool tag = false;
    for (char c : text) {
        if (c == '<') tag = true;
        else if (c == '>') tag = false;
        else if (!tag) out += c == '\n' ? ' ' : c;
    }
    std::string squeezed;
    for (char c : out)
        if (!(c == ' ' && (squeezed.empty() || squeezed.back() == ' '))) squeezed += c;
    while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
    return squeezed;
}

void addButton(VisibleDialog& d, const std::unique_ptr<ButtonControl>& b) {
    // Hidden buttons are left out, so the first entry of the list is the first button a person
    // could see.
    if (!b || !b->exists() || !b->Transform()->activeInHierarchy()) return;
    d.buttons.push_back({b->text(), b->Transform()});
}

}  // namespace

std::optional<VisibleDialog> TopDialog() {
    PopupWindow* w = nullptr;
    // The newest stacked window wins; the single shared instance counts only when the stack is
    // empty.
    if (!PopupWindow::instances.empty()) {
        w = PopupWindow::instances.back();
    } else if (PopupWindow::IsVisible()) {
        w = PopupWindow::instance;
    }
    if (!w || !w->node().activeInHierarchy() || !w->windowTrans || !w->windowTrans->activeInHierarchy()) return std::nullopt;
    VisibleDialog d;
    d.title = plain(w->titleLabel.text());
    if (w->popupContent) d.message = plain(w->popupContent->messageLabel.text());
    addButton(d, w->button0);
    addButton(d, w->button1);
    addButton(d, w->button2);
    return d;
}

DemoPlayer::DemoPlayer(scene::Automation& ui, Options options) : ui_(ui), options_(std::move(options)) {}

void DemoPlayer::say(const std::string& line) const {
    if (options_.print) options_.print(line);
}

int DemoPlayer::ChooseSlot(const std::vector<int>& legal) {
    if (legal.empty()) return -1;
    // The division rounds down, so an even count takes the upper of the two middle slots: for {4,
    // 5, 6, 7} it is index 2, slot 6.
    return legal[legal.size() / 2];
}

std::vector<int> DemoPlayer::legalSlots() const {
    std::vector<int> legal;
    // The round screen lights highlights only while a number waits to be placed, so an empty list
    // also tells step() that it is time to spin.
    for (int i = 0; i < DemoRoundControl::SLOTS; ++i)
        if (ui_.isActive(slotPath(i) + "/Highlight")) legal.push_back(i);
    return legal;
}

std::string DemoPlayer::boardRow() const {
    std::string row;
    for (int i = 0; i < DemoRoundControl::SLOTS; ++i) {
        if (i) row += ' ';
        // The active state is checked before the text because the screen leaves the old number in
        // a hidden label.
        const std::string value = ui_.isActive(slotPath(i) + "/Value") ? ui_.text(slotPath(i) + "/Value") : std::string();
        row += value.empty() ? "." : value;
    }
    return row;
}

int DemoPlayer::filledSlots() const {
    int n = 0;
    for (int i = 0; i < DemoRoundControl::SLOTS; ++i)
        if (ui_.isActive(slotPath(i) + "/Value")) ++n;
    return n;
}

bool DemoPlayer::tapNode(scene::Node& node) {
    // Dialog copies share their root's name, so a tap goes by position, checked like a
    // person's finger: what is on top there must be the button.
    scene::SceneManager* scenes = scene::SceneManager::current();
    if (!scenes || !node.activeInHierarchy()) return false;
    const scene::Vec2 p = node.worldRect().center();
    // The topmost hit may be a child of the button, such as its label, so the walk goes up through
    // the parents; a hit on something outside the button refuses the tap.
    bool inside = false;
    for (scene::Node* h = scenes->raycast(p); h; h = h->parent())
        if (h == &node) inside = true;
    if (!inside) return false;
    return ui_.tapAt(p);
}

void DemoPlayer::step() {
    if (done()) return;
    if (now() < nextAction_) return;
    // Set before looking, so a step that ends without a tap also waits its turn.
    nextAction_ = now() + options_.thinkSeconds;

    if (std::optional<VisibleDialog> dialog = TopDialog()) {
        // Read it first: a person does not tap a window that is still opening.
        const std::string key = dialog->title + "\n" + dialog->message;
        if (key != dialogSeen_) {
            dialogSeen_ = key;
            dialogSince_ = now();
            return;
        }
        // With the default pause of 0.3 s, a dialog first seen at 0 is skipped at about 0.3 and
        // answered at about 0.6.
        if (now() - dialogSince_ < 0.5) return;
        handleDialog(*dialog);
        return;
    }
    // Forgetting the text makes a later dialog with the same words be read afresh.
    dialogSeen_.clear();

    if (!ui_.findOptional(ROOT)) return;  // the screen is loading
    const std::vector<int> legal = legalSlots();
    if (!legal.empty()) {
        const std::string dealt = ui_.text(std::string(ROOT) + "/Play/Tile/Value");
        const int slot = ChooseSlot(legal);
        if (!ui_.tap(slotPath(slot))) return;
        // A tap that did not go through returned above, so it is neither counted nor printed.
        ++moves_;
        say("move " + std::to_string(moves_) + ": dealt " + dealt + " -> slot " + std::to_string(slot + 1) + " (legal " +
            std::to_string(legal.front() + 1) + "-" + std::to_string(legal.back() + 1) + ")   [" + boardRow() + "]");
        return;
    }
    const std::string spin = std::string(ROOT) + "/Play/Spin";
    if (ui_.isInteractable(spin)) ui_.tap(spin);
}

// Titles and labels are compared exactly with the strings the round screen passes to its dialogs.
// A press that fails changes no state in the first two cases, and the dialog is tried again on a
// later step.
void DemoPlayer::handleDialog(const VisibleDialog& d) {
    auto press = [&](const std::string& label) {
        for (const auto& b : d.buttons)
            if (b.label == label && b.node) return tapNode(*b.node);
        return false;
    };
    auto pressFirst = [&] { return !d.buttons.empty() && d.buttons.front().node && tapNode(*d.buttons.front().node); };

    if (d.title == "New message") {
        if (press("Use code")) {
            signedUp_ = true;
            say("a confirmation code arrived by message: confirming the phone");
        }
        return;
    }
    if (d.title == "No moves") {
        if (press("Undo")) {
            ++undosThisRound_;
            say("no free slot fits: taking the undo");
        }
        return;
    }
    if (d.title == "Round over" || d.title == "You won!") {
        RoundResult r;
        r.won = d.title == "You won!";
        r.score = filledSlots();
        r.undosUsed = undosThisRound_;
        r.summary = d.message;
        results_.push_back(r);
        say(std::string(r.won ? "round won" : "round over") + ": " + std::to_string(r.score) + " slots filled, " +
            std::to_string(r.undosUsed) + " undos used. " + d.message);
        undosThisRound_ = 0;
        // Checked before pressing, so the last round is not followed by a new one.
        if (static_cast<int>(results_.size()) >= options_.rounds) {
            done_ = true;  // the result stays on screen
            return;
        }
        // A missed press leaves the dialog up to be met again, so the entry is taken back to avoid
        // counting one round twice.
        if (!press("Play again")) results_.pop_back();
        return;
    }
    // Anything else (an error, "Sorry"): read it and take its first button, which retries.
    if (++errors_ > options_.maxErrors) {
        // The error count covers the whole run, not one round. With the default limit of 12, the
        // thirteenth sets failure_, which makes done() true.
        failure_ = "too many errors; the last: " + d.title + ": " + d.message;
        return;
    }
    say("dialog \"" + d.title + "\": " + d.message);
    pressFirst();
}

}  // namespace zorvex
