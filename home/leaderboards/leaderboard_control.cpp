/*
 * Drives the leaderboard panel: four boards and a friends tab, a bar that slides under the chosen
 * tab, blinking captions and a pinned copy of the player's row. awake() builds the tab records
 * from the scene, and SetList() and SetBoards() later fill them with entries and prize amounts.
 * Choosing a tab updates the current tab and type, from which refreshTopPlayers() fills the strip
 * of top players and update() moves the bar and the pinned row. The static entry points do nothing
 * to the panel while there is no instance.
 */
#include "home/leaderboards/leaderboard_control.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "app/sound/sound_manager.h"
#include "app/widgets/portrait_control.h"
#include "game/session/game.h"
#include "game/views/bonus_zones.h"
#include "home/neighbours.h"
#include "platform/log.h"
#include "platform/scene/scene_manager.h"

namespace zorvex::home {

using scene::Node;

LeaderboardControl* LeaderboardControl::instance = nullptr;

const char* Name(LeaderboardType type) {
    switch (type) {
        case LeaderboardType::Daily: return "Daily";
        case LeaderboardType::Weekly: return "Weekly";
        case LeaderboardType::Global: return "Global";
        case LeaderboardType::Super: return "Super";
    }
    return "?";
}

// Compares with the texts from Name() without regard to case, so "DAILY" gives Daily. Another name
// gives nullopt, which ShowTab(Node&) takes to mean the friends tab.
std::optional<LeaderboardType> ParseLeaderboardType(std::string_view name) {
    auto same = [&](std::string_view want) {
        return name.size() == want.size() && std::equal(name.begin(), name.end(), want.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    };
    for (LeaderboardType t : {LeaderboardType::Daily, LeaderboardType::Weekly, LeaderboardType::Global, LeaderboardType::Super})
        if (same(Name(t))) return t;
    return std::nullopt;
}

namespace {
// Accepts a null label, and leaves the node alone when it already has the wanted state.
void setActive(scene::Text* label, bool on) {
    if (label && label->node().activeSelf() != on) label->node().setActive(on);
}
void readColor(const json& owner, const char* name, scene::Color& out) {
    if (owner.has(name)) scene::parseColor(owner.getString(name), out);
}
}  // namespace

// --- one tab ---

void LeaderboardTab::Show(const TabColor& colors, bool showList, bool playSound) {
    // The chosen tab sits 10 units lower than the others; Hide() puts it back to 0.
    if (tab) tab->transform().anchoredPosition.y = -10;
    if (titleLabel) titleLabel->color = colors.title;
    if (valueLabel) valueLabel->color = colors.value;
    if (valueImage) valueImage->color = colors.frame;
    if (showList && list) list->Show();
    if (playSound) SoundManager::PlayClick();
}

void LeaderboardTab::Hide(const TabColor& colors) {
    if (tab) tab->transform().anchoredPosition.y = 0;
    if (titleLabel) titleLabel->color = colors.title;
    if (valueLabel) valueLabel->color = colors.value;
    if (valueImage) valueImage->color = colors.frame;
    if (list) list->Hide();
}

// Fills the tab's list and writes the amount into its caption. The list is filled even when the
// tab has no value label. Without an amount the caption text is shown as it stands and value keeps
// its former number.
void LeaderboardTab::Set(const std::vector<LeaderboardEntryPayload>& users, const LeaderboardListControl::Winner& winner,
                         const std::optional<std::string>& amount) {
    if (list) list->Set(users, winner);
    if (!valueLabel) return;
    if (!amount) {
        valueLabel->setText(text);
        return;
    }
    char* end = nullptr;
    const double number = std::strtod(amount->c_str(), &end);
    // Kept in hundredths, so "12.5" becomes 1250. captionBlink() compares the tabs by this number.
    value = static_cast<int>(number * 100);
    // The caption shows whole units, cut and not rounded: "1250.75" gives 1250. Without a point,
    // find() returns npos and substr() takes the whole string.
    const std::string whole = amount->substr(0, amount->find('.'));
    long long integer = 0;
    try {
        // stoll() throws on text that does not start with a number and on overflow; the caption
        // then shows zero.
        integer = std::stoll(whole);
    } catch (...) {
        integer = 0;
    }
    std::string caption = text;
    if (auto at = caption.find("{0}"); at != std::string::npos) caption.replace(at, 3, board::FormatN0(integer));
    valueLabel->setText(caption);
}

// --- the panel ---

void LeaderboardControl::configure(const json& values) {
    // A colour set missing from the values keeps its present colours, and so does a single missing
    // key inside a set.
    auto colors = [&](const char* name, TabColor& out) {
        if (!values.has(name)) return;
        const json c = values.getObject(name);
        readColor(c, "title", out.title);
        readColor(c, "value", out.value);
        readColor(c, "frame", out.frame);
    };
    colors("tabSelect", tabSelect);
    colors("tabDeselect", tabDeselect);
}

// Collects the parts of one tab. The same name finds the button among the tabs and the board among
// the lists, and either may be absent, so users of the record have to test its pointers.
LeaderboardTab LeaderboardControl::buildTab(const std::string& name) {
    LeaderboardTab t;
    Node* tabs = bindChild(kTabs);
    t.button = tabs->findOptional(name);
    if (Node* listNode = lists_->findOptional(name)) t.list = listNode->getComponent<LeaderboardListControl>();
    if (!t.button) return t;
    t.tab = t.button->findOptional("Tab");
    if (Node* title = t.button->findOptional("Tab/Title")) t.titleLabel = title->getComponent<scene::Text>();
    if (Node* v = t.button->findOptional("Tab/Value")) {
        t.valueImage = v->getComponent<scene::Image>();
        t.valueLabel = v->getComponentInChildren<scene::Text>(true);
    }
    if (t.valueLabel) {
        // The label's text in the scene is the caption pattern, in which "{0}" marks the amount.
        // It is saved before the label is emptied, because Set() builds each later caption from
        // it.
        t.text = t.valueLabel->text();
        t.valueLabel->setText("");
    }
    return t;
}

void LeaderboardControl::awake() {
    instance = this;
    lists_ = bindChild(kLists);
    jackpotValue = bindChild(kHeaderValue)->getComponent<scene::Text>();
    // The pinned row starts hidden. Its parent is kept because update() needs that height to hold
    // the row inside the list area.
    if ((entryTrans = bindChild(kPlayerRow))) {
        entryControl = entryTrans->getComponent<LeaderboardRowControl>();
        entryParent = entryTrans->parent();
        entryTrans->setActive(false);
    }
    jackpotValue->setText("0");
    // Must stand in the same order as kTabNames, since the two are matched by position.
    LeaderboardTab* records[] = {&friends, &daily, &weekly, &global, &super};
    for (std::size_t i = 0; i < kTabNames.size(); ++i) {
        *records[i] = buildTab(kTabNames[i]);
        if (!records[i]->button) continue;
        if (auto* b = records[i]->button->getComponent<scene::Button>())
            events_ += b->onClick.subscribe([this, n = records[i]->button] { ShowTab(*n); });
    }
    tabSlide = bindChild(kTabs)->findOptional("TabSlide");
    friendsPanel_ = lists_->findOptional("Friends");
}

void LeaderboardControl::start() { startRoutine(fitSlider()); }

Routine LeaderboardControl::fitSlider() {
    co_await endOfFrame();
    co_await endOfFrame();
    if (tabSlide && daily.tab && daily.tab->parent()) {
        // A tab 200 units wide gets a bar of 160.
        tabSlide->setWidth(daily.tab->parent()->size().x * 0.8f);  // a bar under most of a tab
        // With no tab chosen yet the bar waits under the daily one; otherwise update() slides it
        // to the chosen tab.
        if (!currentTab) tabSlide->transform().anchoredPosition.x = daily.tab->parent()->transform().anchoredPosition.x;
    }
}

void LeaderboardControl::onEnable() {
    // Stopping first leaves one blink loop running, however often the panel is turned off and on.
    stopAllRoutines();
    startRoutine(captionBlink(5));
}

void LeaderboardControl::onDestroy() {
    if (instance == this) instance = nullptr;
}

// Blinks the five tabs in turn without end. A run stopped halfway may have left a label hidden, so
// the labels are switched on before anything else.
Routine LeaderboardControl::captionBlink(double delay) {
    LeaderboardTab* order[] = {&friends, &daily, &global, &weekly, &super};
    for (LeaderboardTab* t : order) {
        setActive(t->titleLabel, true);
        setActive(t->valueLabel, true);
    }
    co_await seconds(delay);
    // The highest amount, worked out once per run after the delay. Tabs that tie for it are both
    // treated as the top one.
    int top = 0;
    for (LeaderboardTab* t : {&daily, &global, &weekly, &super}) top = std::max(top, t->value);
    if (friends.value > 0) top = std::max(top, friends.value);
    for (;;) {
        for (std::size_t i = 0; i < 5; ++i) {
            LeaderboardTab* t = order[i];
            // Turns a place in order[] into a place in the tab records built by awake(). Global is
            // third here but fourth there, so position 2 maps to 3.
            static constexpr int kNameIndex[] = {0, 1, 3, 2, 4};
            blinking_ = kNameIndex[i];
            co_await blink(*t, t->value == top);
        }
    }
}

// The title flickers once, then the value blinks twice. One tab takes 0.15 + 0.5 + 0.5 + 1.25 =
// 2.4 s, so a round of five takes about 12 s.
Routine LeaderboardControl::blink(LeaderboardTab& t, bool all) {
    setActive(t.titleLabel, false);
    co_await seconds(0.15);
    setActive(t.titleLabel, true);
    co_await seconds(0.5);
    for (int i = 0; i < 2; ++i) {
        setActive(t.valueLabel, false);
        // The title goes dark together with the value if the tab's node is active or the tab holds
        // the top amount.
        if ((t.tab && t.tab->activeSelf()) || all) setActive(t.titleLabel, false);
        co_await seconds(0.25);
        setActive(t.titleLabel, true);
        setActive(t.valueLabel, true);
        co_await seconds(i == 0 ? 0.25 : 1.0);
    }
}

// The friends tab has no type of its own and is never returned here.
LeaderboardTab* LeaderboardControl::tabOf(LeaderboardType type) {
    switch (type) {
        case LeaderboardType::Daily: return &daily;
        case LeaderboardType::Weekly: return &weekly;
        case LeaderboardType::Global: return &global;
        case LeaderboardType::Super: return &super;
    }
    return nullptr;
}

void LeaderboardControl::Show(LeaderboardType tabType, bool playSound) {
    if (instance) instance->ShowTab(tabType, playSound);
}

// Makes one board the current one: the other tabs are hidden, the chosen one is shown, and the
// strip and the pinned row are set up again. currentTabType has to be stored before
// refreshTopPlayers(), which reads it.
void LeaderboardControl::ShowTab(LeaderboardType tabType, bool playSound) {
    Log::log(std::string("SHOW TAB ") + Name(tabType));
    LeaderboardTab* chosen = tabOf(tabType);
    if (!chosen) return;
    for (LeaderboardTab* t : {&friends, &daily, &weekly, &global, &super})
        if (t != chosen) t->Hide(tabDeselect);
    // The list area shows the chosen tab's board.
    if (friendsPanel_) friendsPanel_->setActive(false);
    chosen->Show(tabSelect, true, playSound);
    currentTab = chosen->tab;
    currentTabType = tabType;
    if (chosen->list) TopPlayers::current().ShowTopPlayers();
    // Unpinned first, so a board that does not list the player leaves no row behind from the
    // previous tab.
    if (entryTrans) entryTrans->setActive(false);
    targetTrans = nullptr;
    pinned_ = false;
    refreshTopPlayers();
    currentLeaderboardTabType = tabType;
    // The player's own row stays pinned to the edge of the list while it is scrolled away.
    if (chosen->list && chosen->list->playerIndex() >= 0 && entryControl) {
        // playerIndex() counts from 0 and the displayed place from 1: index 0 is rank "1".
        // rowFor() wants the zero-based number again.
        const int index = chosen->list->playerIndex() + 1;
        LeaderboardRowControl* row = chosen->list->rowFor(static_cast<std::size_t>(index - 1));
        std::string rank = std::to_string(index);
        // The rank already written in the real row wins over the counted one, so the pinned copy
        // reads the same.
        if (row && row->rankLabel) rank = row->rankLabel->text();
        entryControl->Set(chosen->list->player, index, rank, false);
        // This only allows the pinning; update() decides frame by frame whether the row is
        // visible.
        pinned_ = true;
        targetTrans = row ? &row->node() : nullptr;
    }
}

void LeaderboardControl::ShowTab(Node& button) {
    if (auto type = ParseLeaderboardType(button.name())) {
        TopPlayers::current().ShowTopPlayers();
        ShowTab(*type, true);
        return;
    }
    // currentTabType and currentLeaderboardTabType are left alone, so a refresh still works on the
    // board underneath.
    TopPlayers::current().ShowContacts();
    if (friendsPanel_) friendsPanel_->setActive(true);  // over the board, which stays as it was
    friends.Show(tabSelect, false, true);
    currentTab = friends.tab;
}

void LeaderboardControl::SetList(LeaderboardType type, const std::vector<LeaderboardEntryPayload>& users,
                                 const LeaderboardListControl::Winner& winner, const std::optional<std::string>& value) {
    // Only the daily board is filled this way; the weekly and global ones come through
    // SetBoards().
    if (!instance || type != LeaderboardType::Daily) return;
    instance->daily.Set(users, winner, value);
}

void LeaderboardControl::SetBoards(const LeaderboardsPayload& boards) {
    if (!instance) return;
    const Payload& p = Game::payload();
    const Prizes* prizes = p.game && p.game->config && p.game->config->prizes ? &*p.game->config->prizes : nullptr;
    auto prize = [&](const std::vector<float>& list) -> std::optional<std::string> {
        if (list.empty()) return std::nullopt;
        // The first prize as text: 50 becomes "50.000000", from which Set() shows 50 and keeps
        // 5000 for comparing.
        return std::to_string(list.front());
    };
    instance->weekly.Set(boards.weekly, {}, prizes ? prize(prizes->weekly) : std::nullopt);
    instance->global.Set(boards.global, {}, prizes ? prize(prizes->global) : std::nullopt);
}

void LeaderboardControl::RefreshTopPlayers() {
    Log::log("STATIC REFRESH TOP PLAYERS");
    if (instance) instance->refreshTopPlayers();
}

void LeaderboardControl::SetTotalScore(long long dailyScore) {
    if (instance && instance->jackpotValue) instance->jackpotValue->setText(board::FormatN0(dailyScore));
}

// Clears the strip and fills it again for the daily board: today's leader, the last winner and the
// player. For another board, or without a list, nothing is filled in between HideAll() and
// SetDifference().
void LeaderboardControl::refreshTopPlayers() {
    LeaderboardTab* tab = tabOf(currentTabType);
    const bool hasList = tab && tab->list;
    Log::log(std::string("Current TAB = ") + Name(currentTabType) + " " + (hasList ? "True" : "False"));
    TopPlayers& strip = TopPlayers::current();
    strip.HideAll();
    if (currentTabType == LeaderboardType::Daily && hasList) {
        const Payload& p = Game::payload();
        const LeaderboardsPayload* boards = p.game && p.game->leaderboards ? &*p.game->leaderboards : nullptr;
        if (boards && !boards->today.empty()) strip.SetTopLeader(boards->today.front().ToUserInfo());
        else strip.SetTopLeader("no-winner-avatar", "", std::nullopt);
        const UserInfo& w = tab->list->lastWinner;
        Log::log("last winner = {\"ID\":" + std::to_string(w.ID) + ",\"name\":\"" + w.name + "\",\"score\":" +
                 std::to_string(w.score) + "}");
        if (w.ID <= 0) strip.SetLastWinner("no-winner-avatar", "", std::nullopt);
        else if (w.imageFilename.empty()) strip.SetLastWinner("no-winner-avatar", w.name, w.score);
        else strip.SetLastWinnerPortrait(std::to_string(w.ID) + "-" + w.imageFilename, w.name, w.score);
        // Stays 0 when the payload has no user, no stats or no score for today. The same number
        // goes into the player's place and the header.
        int today = 0;
        if (p.user && p.user->stats && p.user->stats->today) today = p.user->stats->today->score;
        strip.SetMyPlayer(UserInfo{Game::userID, Game::username(), 0, today, Game::userPortrait()});
        SetTotalScore(today);
    }
    strip.SetDifference();
}

void LeaderboardControl::update() {
    if (tabSlide && currentTab && currentTab->parent()) {
        const float target = currentTab->parent()->transform().anchoredPosition.x;
        float& x = tabSlide->transform().anchoredPosition.x;
        // At 0.025 s a frame the step is 0.2, so a bar 100 units away has 80 left. The clamp stops
        // a frame longer than 0.125 s from overshooting, and the last half unit is jumped.
        const float step = std::clamp(8.f * static_cast<float>(deltaTime()), 0.f, 1.f);
        if (std::abs(target - x) < 0.5f) x = target;
        else x += (target - x) * step;
    }
    if (entryTrans && pinned_) {
        LeaderboardTab* tab = tabOf(currentLeaderboardTabType);
        if (tab && tab->list && tab->list->playerIndex() >= 0) {
            LeaderboardListControl& l = *tab->list;
            LeaderboardRowControl* row = l.rowFor(static_cast<std::size_t>(l.playerIndex()));
            targetTrans = row ? &row->node() : nullptr;
            // Where the player's row stands below the list's top edge, held inside the list area:
            // shown only while that row is scrolled out of view.
            float y = -static_cast<float>(l.playerIndex()) * l.rowHeight() + l.scrolled();
            const float parentHeight = entryParent ? entryParent->size().y : 0.f;
            // The lowest position at which the pinned row still fits in the list area. It is held
            // at 0 or below because std::clamp needs its lower bound not to exceed the upper.
            const float lowest = std::min(0.f, entryTrans->size().y - parentHeight);
            // Take rows 100 high, an area of 500 and player index 7. Unscrolled, y is -700, below
            // the lowest -400, so the copy sticks to the bottom edge. Scrolled by 300, y is -400
            // and the real row is in view, so the copy hides. Scrolled by 800, y is 100 and the
            // copy sticks to the top. A missing row counts as out of view.
            const bool inView = row && y <= 0 && y >= lowest;
            y = std::clamp(y, lowest, 0.f);
            entryTrans->transform().anchoredPosition.y = y;
            // The copy must be active exactly when the real row is out of view, so equal values
            // mean it has to switch.
            if (entryTrans->activeSelf() == inView) entryTrans->setActive(!inView);
        } else if (entryTrans->activeSelf()) {
            entryTrans->setActive(false);  // the board no longer lists the player
        }
    }
}

}  // namespace zorvex::home
