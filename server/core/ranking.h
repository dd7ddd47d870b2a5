#pragma once
// A day's board kept in memory in an order-statistic tree: a player's rank, the rows around a
// rank and the number of players, each in O(log n) however many played that day. Best first:
// higher total, then the earlier time it was reached, then the lower user id (the order of the
// database's boards).
//
// `DayRankings` holds the boards of the days in use. Only the writer threads change them, inside
// its transaction, in step with `day_scores` (a change undone by its transaction is undone here
// too); a board is rebuilt from the database the first time a day is used, and refreshed with
// the rows other servers on the same database changed since. Any thread may read.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zorvex::server {

struct RankedEntry {
    std::int64_t userId = 0;
    std::int64_t total = 0;
    std::int64_t updatedMs = 0;
    std::int64_t lastGame = 0;
};

class Ranking {
public:
    Ranking();
    ~Ranking();
    Ranking(Ranking&&) noexcept;
    Ranking& operator=(Ranking&&) noexcept;

    // Adds the user, or moves the user to this entry.
    void set(const RankedEntry& e);
    void remove(std::int64_t userId);
    std::optional<RankedEntry> find(std::int64_t userId) const;
    // 1 for the best; 0 when the user is not on the board.
    int rank(std::int64_t userId) const;
    // Up to `n` entries from rank `first` (1-based) down.
    std::vector<RankedEntry> range(int first, int n) const;
    std::int64_t size() const;

private:
    struct Tree;
    std::unique_ptr<Tree> tree_;
    std::unordered_map<std::int64_t, RankedEntry> byUser_;
};

class DayRankings {
public:
    // Runs `fn` on the day's board under the lock, or returns false when the day is not loaded.
    template <class Fn>
    bool with(const std::string& day, Fn&& fn) const {
        std::lock_guard lock(mutex_);
        auto it = days_.find(day);
        if (it == days_.end()) return false;
        fn(it->second.ranking);
        return true;
    }
    // The writer's access: fn(board, loaded, newest updated_ms taken, when last checked) for
    // the board of `day`, made empty and not loaded when missing.
    template <class Fn>
    void change(const std::string& day, Fn&& fn) {
        std::lock_guard lock(mutex_);
        Day& d = days_[day];
        fn(d.ranking, d.loaded, d.newestMs, d.checkedMs);
    }
    // Forgets every board (they are rebuilt on next use): after a change the boards cannot follow.
    void clear();
    // Forgets the boards of days before `oldestKept`.
    void dropBefore(const std::string& oldestKept);

private:
    struct Day {
        Ranking ranking;
        bool loaded = false;
        std::int64_t newestMs = 0;   // the newest updated_ms taken from the database
        std::int64_t checkedMs = 0;  // when the database was last read for it (steady clock)
    };
    mutable std::mutex mutex_;
    std::map<std::string, Day> days_;
};

}  // namespace zorvex::server
