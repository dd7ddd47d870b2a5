#pragma once
// A list of leaderboard rows (the daily winners, a follow list): one row per entry, in the given
// order, drawn from a small pool. Only the rows in view (and one more on each side) exist; when
// the list scrolls, the rows that left the view take the entries coming into it, so a list of
// thousands of entries costs a screenful of rows. Rows are made from the template on demand,
// reused, and deactivated rather than destroyed.
//
// Parts: a ScrollRect on the list's node whose content ("Viewport/Content" unless the layout says
// otherwise) holds the row template as its first child. A list without a scrolling content has no
// template: filling it only updates `player`, `topLeader` and `lastWinner`.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "net/records/leaderboard.h"
#include "net/records/user_info.h"
#include "platform/scene/behaviour.h"
#include "platform/scene/components.h"

namespace zorvex {
class PortraitControl;
}

namespace zorvex::home {

// One row: a portrait (picture, name, points) with rank, date and own-score labels.
// Parts: "Portrait", "Name", "Points/Value" (the portrait's), "Rank", "Date", "YourScore",
// "NameHeader" (all but the portrait's optional); the row's own Image is its background.
class LeaderboardRowControl : public scene::Behaviour {
public:
    static constexpr scene::BoundChild kRank{"Rank", "Text", true};
    static constexpr scene::BoundChild kDate{"Date", "Text", true};
    static constexpr scene::BoundChild kYourScore{"YourScore", "Text", true};
    static constexpr scene::BoundChild kNameHeader{"NameHeader", "Text", true};
    static constexpr std::array kBoundChildren{kRank, kDate, kYourScore, kNameHeader};

    scene::Text* dateLabel = nullptr;
    scene::Text* rankLabel = nullptr;
    scene::Text* yourScoreLabel = nullptr;
    scene::Text* nameHeader = nullptr;
    scene::Image* frameImage = nullptr;
    scene::Color frameColor;

    // The user on the portrait (no animation), the rank text (`index` when `rank` is empty), the
    // background on odd rows when `autoState`, the points and the width of their box.
    void Set(const UserInfo& user, int index, const std::string& rank, bool autoState);
    void SetNameHeader(const std::string& txt, bool active);
    void SetNameHeader(const std::string& txt, bool active, scene::Color color);

    PortraitControl* portrait() const { return portrait_; }
    std::int32_t userId() const;
    // The width of the points box for a points text of `chars` characters.
    static float PointsWidth(std::size_t chars) { return chars <= 2 ? 85.f : 15.f * static_cast<float>(chars) + 55.f; }

    void awake() override;

private:
    void bind();
    PortraitControl* portrait_ = nullptr;
    bool bound_ = false;
};

class LeaderboardListControl : public scene::Behaviour {
public:
    using Winner = std::variant<std::monostate, WinnerPayload, LeaderboardEntryPayload>;

    scene::Node* playerTrans = nullptr;  // the row of the signed-in player while it is in view
    UserInfo player, topLeader, lastWinner;  // ID 0: none
    scene::Node* rowPrefab = nullptr;        // the row template (detached, kept by the list)
    scene::Node* rowPrefabParent = nullptr;  // the scrolling content
    std::vector<LeaderboardRowControl*> list;  // every row made so far, in creation order

    // Fills the list with `users` in order and takes the board's winner; returns the rows.
    const std::vector<LeaderboardRowControl*>& Set(const std::vector<LeaderboardEntryPayload>& users,
                                                   const Winner& winner = {});
    void Show();
    void Hide();
    void init();

    // The entries shown, and where the signed-in player's entry is (-1: not listed).
    std::size_t count() const { return entries_.size(); }
    int playerIndex() const { return playerIndex_; }
    // The height of one row; the content is count() rows tall.
    float rowHeight() const { return step_; }
    // How far the list is scrolled down from its top, in reference units.
    float scrolled() const { return scrollOffset(); }
    // Scrolls so that entry `index` is at the top of the view (clamped to the list's range).
    void scrollTo(std::size_t index);
    // The row showing entry `index`, or null while that entry is out of view.
    LeaderboardRowControl* rowFor(std::size_t index) const;
    // Rows the list has made (the pool's size).
    std::size_t rowsMade() const { return list.size(); }

    void configure(const json& values) override;
    void awake() override;
    void lateUpdate() override;
    void onDestroy() override;

private:
    struct Entry {
        UserInfo info;
        std::string amount, date;
        std::int32_t yourScore = 0;
    };
    // Gives every entry in view a row and takes the rest out.
    void layoutRows();
    float scrollOffset() const;
    float viewHeight() const;
    LeaderboardRowControl* newRow();
    void showEntry(LeaderboardRowControl& row, std::size_t index);

    std::vector<Entry> entries_;
    std::vector<int> rowEntry_;  // per row of `list`: the entry it shows, -1 none
    std::unique_ptr<scene::Node> template_;
    scene::ScrollRect* scroll_ = nullptr;
    int playerIndex_ = -1;
    float step_ = 0;
    float spacing_ = 0;
    float laidOffset_ = -1;
    float laidHeight_ = -1;
    bool dirty_ = false;
};

}  // namespace zorvex::home
