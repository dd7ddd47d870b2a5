#include "net/records/player_list.h"

#include <charconv>
#include <cmath>

#include "net/records/lenient_int.h"

namespace zorvex {

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isWhite(s.front())) s.remove_prefix(1);
    while (!s.empty() && isWhite(s.back())) s.remove_suffix(1);
    return s;
}

// Reads exactly `digits` decimal digits at `at`.
bool digitsAt(std::string_view s, std::size_t at, std::size_t digits, int& out) {
    if (at + digits > s.size()) return false;
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        value = value * 10 + (s[i] - '0');
    }
    out = value;
    return true;
}

// Reads the time part "HH:MM[:SS[.fff...]]" that fills the whole of `s`.
bool readTime(std::string_view s, int& h, int& m, int& sec) {
    sec = 0;
    if (!digitsAt(s, 0, 2, h) || s.size() < 5 || s[2] != ':' || !digitsAt(s, 3, 2, m)) return false;
    std::size_t at = 5;
    if (at < s.size()) {
        if (s[at] != ':' || !digitsAt(s, at + 1, 2, sec)) return false;
        at += 3;
        if (at < s.size() && s[at] == '.') {
            ++at;
            if (at == s.size()) return false;
            while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
        }
    }
    return at == s.size() && h < 24 && m < 60 && sec < 60;
}

std::optional<float> parseFloat(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const std::size_t start = (!s.empty() && s.front() == '-') ? 1 : 0;
    if (s.size() <= start || !((s[start] >= '0' && s[start] <= '9') || s[start] == '.')) return std::nullopt;
    float value = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace

std::optional<DateTime> parseDateTime(std::string_view text) {
    using namespace std::chrono;
    std::string_view s = trim(text);
    int y = 0, mo = 0, d = 0;
    std::string_view rest;
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-' && digitsAt(s, 0, 4, y) && digitsAt(s, 5, 2, mo) &&
        digitsAt(s, 8, 2, d)) {
        rest = s.substr(10);
    } else if (s.size() >= 10 && s[2] == '/' && s[5] == '/' && digitsAt(s, 0, 2, mo) && digitsAt(s, 3, 2, d) &&
               digitsAt(s, 6, 4, y)) {
        rest = s.substr(10);
    } else {
        return std::nullopt;
    }
    const year_month_day day{year{y}, month{static_cast<unsigned>(mo)}, std::chrono::day{static_cast<unsigned>(d)}};
    if (!day.ok()) return std::nullopt;
    int h = 0, m = 0, sec = 0;
    if (!rest.empty()) {
        if (rest.front() != ' ' && rest.front() != 'T') return std::nullopt;
        rest.remove_prefix(1);
        if (!rest.empty() && rest.back() == 'Z') rest.remove_suffix(1);
        if (!readTime(rest, h, m, sec)) return std::nullopt;
    }
    return DateTime{sys_days{day}} + hours{h} + minutes{m} + seconds{sec};
}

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
    w.username = row[5];
    if (n < 7) return w;
    w.profileURL = row[6];
    return w;
}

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
