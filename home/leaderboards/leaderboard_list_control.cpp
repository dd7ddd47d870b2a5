/*
 * Draws a long list through a small pool of reused rows. Set copies the entries, sets the
 * content's height to that of the whole list and calls layoutRows, which gives the entries in view
 * a row each and parks the other rows. lateUpdate repeats the layout when the scroll offset or the
 * view height differs from the last one laid out. The vectors list and rowEntry_ run in parallel:
 * rowEntry_[r] is the entry shown by list[r], or -1 when that row is free. init has to take the
 * row template before rows can be made.
 */
#include "home/leaderboards/leaderboard_list_control.h"

#include <algorithm>
#include <cmath>

#include "app/widgets/portrait_control.h"
#include "game/session/game.h"
#include "game/views/bonus_zones.h"

namespace zorvex::home {

using scene::Node;

namespace {
// Pads to at least three digits: 7 gives "007", 42 gives "042", while 1000 keeps its four digits.
std::string threeDigits(std::size_t n) {
    std::string s = std::to_string(n);
    return s.size() < 3 ? std::string(3 - s.size(), '0') + s : s;
}
}  // namespace

// --- a row ---

void LeaderboardRowControl::awake() { bind(); }

// Runs its body once. Set and both SetNameHeader forms call it too, so a row can be filled before
// awake. frameColor must be read here, before SetNameHeader can overwrite the image's colour.
void LeaderboardRowControl::bind() {
    if (bound_) return;
    bound_ = true;
    rankLabel = bindChild(kRank) ? bindChild(kRank)->getComponent<scene::Text>() : nullptr;
    dateLabel = bindChild(kDate) ? bindChild(kDate)->getComponent<scene::Text>() : nullptr;
    yourScoreLabel = bindChild(kYourScore) ? bindChild(kYourScore)->getComponent<scene::Text>() : nullptr;
    nameHeader = bindChild(kNameHeader) ? bindChild(kNameHeader)->getComponent<scene::Text>() : nullptr;
    frameImage = node().getComponent<scene::Image>();
    if (frameImage) frameColor = frameImage->color;
    portrait_ = node().getComponent<PortraitControl>();
}

std::int32_t LeaderboardRowControl::userId() const { return portrait_ ? portrait_->ID() : 0; }

void LeaderboardRowControl::Set(const UserInfo& user, int index, const std::string& rank, bool autoState) {
    bind();
    if (portrait_) portrait_->Set(user, false, 1, 1.04f);
    if (rankLabel) rankLabel->setText(rank.empty() ? std::to_string(index) : rank);
    // index counts from 1 in this list, so the first, third and fifth rows have the background on
    // and the rows between them have it off.
    if (autoState && frameImage) frameImage->setEnabled(index % 2 == 1);
    const std::string points = board::FormatN0(user.score);
    if (portrait_ && portrait_->pointsLabel) {
        portrait_->pointsLabel->setText(points);
        // Five characters make the box 15 * 5 + 55 = 130 wide; two or fewer get 85.
        if (Node* box = portrait_->pointsLabel->node().parent()) box->setWidth(PointsWidth(points.size()));
    }
}

void LeaderboardRowControl::SetNameHeader(const std::string& txt, bool active) {
    // Has to come before the call below, which passes frameColor: on an unbound row that would
    // still be the default colour.
    bind();
    SetNameHeader(txt, active, frameColor);
}

void LeaderboardRowControl::SetNameHeader(const std::string& txt, bool active, scene::Color color) {
    bind();
    if (active) {
        if (nameHeader) {
            nameHeader->setText(txt);
            nameHeader->node().setActive(true);
        }
        if (frameImage) {
            frameImage->color = color;
            frameImage->setEnabled(true);
        }
    }
    // Switches the whole row, not just its header; with active false the text and colour stay as
    // they were.
    node().setActive(active);
}

// --- the list ---

void LeaderboardListControl::configure(const json& values) {
    if (values.has("spacing")) spacing_ = static_cast<float>(values.getNumber("spacing"));
}

void LeaderboardListControl::awake() {
    // Set may have run init already. A second run would detach the content's first pooled row as
    // another template.
    if (!rowPrefab) init();
}

void LeaderboardListControl::onDestroy() { list.clear(); }

void LeaderboardListControl::init() {
    scroll_ = node().getComponent<scene::ScrollRect>();
    Node* content = scroll_ ? scroll_->content() : nullptr;
    if (!content) {
        for (const auto& c : node().children())
            if (c->getComponent<scene::ContentSizeFitter>()) content = c.get();
    }
    if (!content || content->childCount() == 0) return;
    rowPrefabParent = content;
    Node* first = content->child(0);
    first->setActive(false);
    // step_ is fixed here, so the spacing has to be configured before; a row 90 high with spacing
    // 10 gives 100.
    step_ = first->size().y + spacing_;
    template_ = first->detach();
    rowPrefab = template_.get();
}

float LeaderboardListControl::scrollOffset() const {
    if (!rowPrefabParent) return 0;
    const scene::Rect cr = rowPrefabParent->localRect();
    const scene::Rect vr = rowPrefabParent->parentRect();
    // The distance of the content's top edge above the view's top edge. A list pulled down past
    // its top would come out negative and counts as 0.
    return std::max(0.f, cr.yMax() - vr.yMax());
}

float LeaderboardListControl::viewHeight() const {
    return rowPrefabParent ? rowPrefabParent->parentRect().height : 0.f;
}

const std::vector<LeaderboardRowControl*>& LeaderboardListControl::Set(const std::vector<LeaderboardEntryPayload>& users,
                                                                         const Winner& winner) {
    if (!rowPrefab) init();
    player = UserInfo{};
    playerTrans = nullptr;
    playerIndex_ = -1;
    entries_.clear();
    entries_.reserve(users.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        const LeaderboardEntryPayload& e = users[i];
        entries_.push_back(Entry{e.ToUserInfo(), e.amount, e.date, e.yourScore});
        // The guard keeps entries with ID 0 from matching while Game::userID is 0. If the player
        // is listed twice, the later entry wins.
        if (Game::userID > 0 && entries_.back().info.ID == Game::userID) {
            player = entries_.back().info;
            playerIndex_ = static_cast<int>(i);
        }
    }
    topLeader = entries_.empty() ? UserInfo{} : entries_.front().info;
    lastWinner = UserInfo{};
    if (const auto* w = std::get_if<WinnerPayload>(&winner)) {
        if (w->user_id >= 1) lastWinner = w->ToUserInfo();
    } else if (const auto* e = std::get_if<LeaderboardEntryPayload>(&winner)) {
        if (e->user && e->user->id >= 1) lastWinner = e->ToUserInfo();
    }
    if (Node* empty = node().findOptional("Empty")) empty->setActive(entries_.empty());
    if (rowPrefabParent) {
        // The content is as tall as every row together, so the scroll range is the whole list.
        rowPrefabParent->setHeight(static_cast<float>(entries_.size()) * step_);
        // Every row gives its entry up: the same user keeps the same row where it can.
        std::fill(rowEntry_.begin(), rowEntry_.end(), -1);
        dirty_ = true;
        layoutRows();
    }
    // This is the pool in creation order, free rows included; rowFor finds the row of a given
    // entry.
    return list;
}

void LeaderboardListControl::Show() { node().setActive(true); }
void LeaderboardListControl::Hide() { node().setActive(false); }

void LeaderboardListControl::scrollTo(std::size_t index) {
    if (!rowPrefabParent) return;
    const float range = std::max(0.f, rowPrefabParent->size().y - viewHeight());
    // With 20 rows of 100 in a view of 450 the range is 2000 - 450 = 1550, so index 18 asks for
    // 1800 and gets 1550.
    const float want = std::clamp(static_cast<float>(index) * step_, 0.f, range);
    rowPrefabParent->transform().anchoredPosition.y += want - scrollOffset();
    layoutRows();
}

LeaderboardRowControl* LeaderboardListControl::rowFor(std::size_t index) const {
    for (std::size_t r = 0; r < list.size(); ++r)
        if (rowEntry_[r] == static_cast<int>(index)) return list[r];
    return nullptr;
}

LeaderboardRowControl* LeaderboardListControl::newRow() {
    Node& copy = scene::instantiate(*rowPrefab, rowPrefabParent);
    auto* row = copy.getComponent<LeaderboardRowControl>();
    if (!row) row = &copy.addComponent<LeaderboardRowControl>();
    list.push_back(row);
    rowEntry_.push_back(-1);
    return row;
}

void LeaderboardListControl::showEntry(LeaderboardRowControl& row, std::size_t i) {
    const Entry& e = entries_[i];
    // amount serves as the rank text; when it is empty the row shows its position, counted from 1.
    row.Set(e.info, static_cast<int>(i) + 1, e.amount, true);
    if (row.dateLabel) row.dateLabel->setText(e.date);
    if (row.yourScoreLabel) row.yourScoreLabel->setText(board::FormatN0(e.yourScore));
    Node& n = row.node();
    n.transform().localScale = {1, 1};
    n.setName(threeDigits(i + 1));
}

void LeaderboardListControl::layoutRows() {
    if (!rowPrefabParent || step_ <= 0) return;
    const float offset = scrollOffset();
    const float height = viewHeight();
    laidOffset_ = offset;
    laidHeight_ = height;
    dirty_ = false;
    const std::size_t n = entries_.size();
    // For step 100, offset 250 and height 450, first is 2 - 1 = 1 and last is 7 + 1 = 8, so
    // entries 1 to 7 get rows while 2 to 6 are visible.
    std::size_t first = static_cast<std::size_t>(std::max(0.f, std::floor(offset / step_) - 1));
    std::size_t last = static_cast<std::size_t>(std::max(0.f, std::ceil((offset + height) / step_) + 1));
    // After the list got shorter the offset can lie past its end; clamping both to n then leaves
    // an empty range instead of an invalid index.
    first = std::min(first, n);
    last = std::min(last, n);
    auto inView = [&](int e) { return e >= static_cast<int>(first) && e < static_cast<int>(last); };

    // Rows whose entry left the view are free again.
    for (std::size_t r = 0; r < list.size(); ++r)
        if (!inView(rowEntry_[r])) rowEntry_[r] = -1;

    std::vector<bool> covered(last - first, false);
    for (std::size_t r = 0; r < list.size(); ++r)
        if (rowEntry_[r] >= 0) covered[static_cast<std::size_t>(rowEntry_[r]) - first] = true;

    playerTrans = nullptr;
    std::size_t free = 0;
    auto takeFree = [&](std::int32_t userId) -> std::size_t {
        // The row that showed this user last, when it is free; else the next free row.
        for (std::size_t r = 0; r < list.size(); ++r)
            if (rowEntry_[r] < 0 && userId > 0 && list[r]->userId() == userId) return r;
        while (free < list.size() && rowEntry_[free] >= 0) ++free;
        if (free < list.size()) return free;
        newRow();
        return list.size() - 1;
    };
    for (std::size_t i = first; i < last; ++i) {
        if (covered[i - first]) continue;
        const std::size_t r = takeFree(entries_[i].info.ID);
        // Must be set at once, or the next takeFree could hand out the same row.
        rowEntry_[r] = static_cast<int>(i);
        showEntry(*list[r], i);
    }
    // Rows in view stand at their entry's place, in entry order among the content's children.
    std::vector<std::pair<int, std::size_t>> shown;
    for (std::size_t r = 0; r < list.size(); ++r) {
        Node& row = list[r]->node();
        if (rowEntry_[r] < 0) {
            if (row.activeSelf()) row.setActive(false);
            continue;
        }
        shown.emplace_back(rowEntry_[r], r);
        row.transform().anchoredPosition = {0, -static_cast<float>(rowEntry_[r]) * step_};
        if (!row.activeSelf()) row.setActive(true);
        if (rowEntry_[r] == playerIndex_) playerTrans = &row;
    }
    std::sort(shown.begin(), shown.end());
    for (std::size_t k = 0; k < shown.size(); ++k) {
        Node& row = list[shown[k].second]->node();
        // The shown rows take child places 0, 1, 2 and so on, which pushes parked rows behind
        // them.
        if (row.siblingIndex() != k) row.setSiblingIndex(k);
    }
}

void LeaderboardListControl::lateUpdate() {
    if (!rowPrefabParent) return;
    if (dirty_ || scrollOffset() != laidOffset_ || viewHeight() != laidHeight_) layoutRows();
}

}  // namespace zorvex::home
