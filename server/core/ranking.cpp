/*
 * Each board is held twice: a map from user to entry, and a sorted tree of keys computed from
 * those entries. Changes go through the map first to recover a user's old key, and then both sides
 * are updated. Ranks and ranges come from positions in the tree.
 */
#include "server/core/ranking.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>
#include <tuple>

namespace zorvex::server {
namespace {

// Best first: the higher total, the earlier time, the lower id.
using Key = std::tuple<std::int64_t, std::int64_t, std::int64_t>;
// The total is negated so that ascending order puts the best first: 500 and 300 become -500 and
// -300.
Key keyOf(const RankedEntry& e) { return {-e.total, e.updatedMs, e.userId}; }

}  // namespace

struct Ranking::Tree {
    __gnu_pbds::tree<Key, __gnu_pbds::null_type, std::less<Key>, __gnu_pbds::rb_tree_tag,
                     __gnu_pbds::tree_order_statistics_node_update>
        keys;
};

Ranking::Ranking() : tree_(std::make_unique<Tree>()) {}
Ranking::~Ranking() = default;
Ranking::Ranking(Ranking&&) noexcept = default;
Ranking& Ranking::operator=(Ranking&&) noexcept = default;

void Ranking::set(const RankedEntry& e) {
    auto it = byUser_.find(e.userId);
    if (it != byUser_.end()) {
        // The old key can only be computed from the stored entry, so it must go before that entry
        // is overwritten, or the user would stay in the tree twice.
        tree_->keys.erase(keyOf(it->second));
        it->second = e;
    } else {
        byUser_.emplace(e.userId, e);
    }
    tree_->keys.insert(keyOf(e));
}

void Ranking::remove(std::int64_t userId) {
    auto it = byUser_.find(userId);
    if (it == byUser_.end()) return;
    tree_->keys.erase(keyOf(it->second));
    byUser_.erase(it);
}

std::optional<RankedEntry> Ranking::find(std::int64_t userId) const {
    auto it = byUser_.find(userId);
    if (it == byUser_.end()) return std::nullopt;
    return it->second;
}

int Ranking::rank(std::int64_t userId) const {
    auto it = byUser_.find(userId);
    if (it == byUser_.end()) return 0;
    // order_of_key counts the keys strictly before this one, so the leader gets 0 + 1.
    return static_cast<int>(tree_->keys.order_of_key(keyOf(it->second))) + 1;
}

std::vector<RankedEntry> Ranking::range(int first, int n) const {
    std::vector<RankedEntry> out;
    if (first < 1 || n <= 0) return out;
    // A rank past the last player finds end(), and the result is empty.
    auto it = tree_->keys.find_by_order(static_cast<std::size_t>(first - 1));
    for (; it != tree_->keys.end() && static_cast<int>(out.size()) < n; ++it) {
        out.push_back(byUser_.at(std::get<2>(*it)));
    }
    return out;
}

std::int64_t Ranking::size() const { return static_cast<std::int64_t>(byUser_.size()); }

void DayRankings::clear() {
    std::lock_guard lock(mutex_);
    days_.clear();
}

void DayRankings::dropBefore(const std::string& oldestKept) {
    std::lock_guard lock(mutex_);
    // Days written YYYY-MM-DD sort by date as text; lower_bound leaves `oldestKept` itself in
    // place.
    days_.erase(days_.begin(), days_.lower_bound(oldestKept));
}

}  // namespace zorvex::server
