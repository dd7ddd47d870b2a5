/*
 * Turns rows of texts into winner and ranking records by cell position. Each cell goes through a
 * parser that answers nullopt for unreadable text, and the converter then returns the record as
 * filled so far. Cells after a bad one are therefore not looked at, even when they would read.
 */
#include "net/records/player_list.h"

#include <charconv>
#include <cmath>

#include "net/records/lenient_int.h"
#include "platform/text/text.h"

namespace zorvex {

namespace {

std::optional<float> parseFloat(std::string_view s) {
    s = trimmed(s);
    // std::from_chars accepts a leading minus but no plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const std::size_t start = (!s.empty() && s.front() == '-') ? 1 : 0;
    // Requiring a digit or point here keeps out "inf" and "nan", which from_chars would take.
    if (s.size() <= start || !((s[start] >= '0' && s[start] <= '9') || s[start] == '.')) return std::nullopt;
    float value = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

// With a readable date, "120", "x" and "90", the score is 120, but amount and yourScore both stay
// 0 because reading ends at "x".
WinnerData PlayerListObject::ConvertToWinner(const std::vector<std::string>& row) {
    WinnerData w;
    const std::size_t n = row.size();
    if (n < 1) return w;
    auto date = parseDateTime(row[0]);
    if (!date) return w;
    w.date = *date;
    if (n < 2) return w;
    auto score = parseInt32(row[1]);
    if (!score) return w;
    w.score = *score;
    if (n < 3) return w;
    auto amount = parseFloat(row[2]);
    if (!amount) return w;
    w.amount = *amount;
    if (n < 4) return w;
    auto yourScore = parseInt32(row[3]);
    if (!yourScore) return w;
    w.yourScore = *yourScore;
    if (n < 5) return w;
    auto userId = parseInt32(row[4]);
    if (!userId) return w;
    w.userId = *userId;
    if (n < 6) return w;
    // The last two cells are copied unchecked: an empty text gives a present but empty value, a
    // missing cell leaves nullopt.
    w.username = row[5];
    if (n < 7) return w;
    w.profileURL = row[6];
    return w;
}

// The cell order differs from the winners' table, with the date at position 3. If it does not
// read, rank stays 0 whatever cell 4 holds.
RankingData PlayerListObject::ConvertToRanking(const std::vector<std::string>& row) {
    RankingData r;
    const std::size_t n = row.size();
    if (n < 1) return r;
    auto userId = parseInt32(row[0]);
    if (!userId) return r;
    r.userId = *userId;
    if (n < 2) return r;
    auto gameId = parseInt32(row[1]);
    if (!gameId) return r;
    r.gameId = *gameId;
    if (n < 3) return r;
    auto score = parseInt32(row[2]);
    if (!score) return r;
    r.score = *score;
    if (n < 4) return r;
    auto date = parseDateTime(row[3]);
    if (!date) return r;
    r.date = *date;
    if (n < 5) return r;
    auto rank = parseInt32(row[4]);
    if (!rank) return r;
    r.rank = *rank;
    if (n < 6) return r;
    r.username = row[5];
    if (n < 7) return r;
    r.profileURL = row[6];
    return r;
}

}  // namespace zorvex
