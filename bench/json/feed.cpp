/*
 * Builds the benchmarks' JSON text by appending pieces to one growing string, without a JSON
 * library. feedDocument writes the configuration from loop indexes, then the leaderboards and
 * winners from a generator with a fixed seed. That generator is passed by reference down to each
 * user record, so an added or removed draw changes the values after it. At the default size, the
 * string's total length so far decides where each leaderboard and the winners stop.
 */
#include "bench/json/feed.h"

#include <cstdint>
#include <string>

namespace zorvex::bench {
namespace {

// SplitMix64: the state steps by a fixed odd constant and a copy of it is scrambled. Unsigned
// arithmetic wraps, so a seed repeats its sequence.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be above zero. The remainder is taken while unsigned, giving 0 to n - 1; casting
    // first could give a negative number.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

// user() indexes these two arrays with the literal bounds 20 and 12, so lengths and bounds must
// change together.
const char* const kFirst[] = {"Ann", "Bob", "Chloe", "Dmitri", "Eve", "Farah", "Gus", "Hana", "Ivo", "Jun",
                              "Kemal", "Lea", "Mo", "Nia", "Oskar", "Priya", "Quinn", "Rosa", "Sven", "Tariq"};
const char* const kLast[] = {"Miller", "Okafor", "Nguyen", "Schmidt", "Rossi", "Kowalski", "Haddad", "Silva",
                             "Yamada", "Dubois", "O'Brien", "Jensen"};

void user(std::string& out, Random& r, int id) {
    out += "{\"id\":" + std::to_string(id);
    out += ",\"name\":\"";
    out += kFirst[r.below(20)];
    out += ' ';
    out += kLast[r.below(12)];
    // The doubled backslashes leave JSON escapes in the text, so about one name in 16, and one in
    // 24 below, needs decoding.
    if (r.below(16) == 0) out += " \\\"the great\\\"";
    if (r.below(24) == 0) out += " \\u00e9\\u00e8";
    out += "\",\"undos\":" + std::to_string(r.below(40));
    out += ",\"score\":" + std::to_string(r.below(100000));
    out += ",\"points\":" + std::to_string(r.below(5000000));
    out += ",\"profile_image\":\"" + std::to_string(id) + "-" + std::to_string(r.next() % 1000000) + ".png\"";
    out += ",\"country\":\"US\",\"vip\":";
    out += r.below(5) == 0 ? "true" : "false";
    out += ",\"level\":" + std::to_string(1 + r.below(60)) + "}";
}

void leaderboard(std::string& out, Random& r, int rows, std::size_t targetBytes) {
    out += '[';
    // targetBytes limits the whole document so far, not this board. It is checked before a row, so
    // the last row may run past it.
    for (int i = 0; i < rows && out.size() < targetBytes; ++i) {
        if (i) out += ',';
        out += "{\"rank\":" + std::to_string(i + 1);
        // Ranks stay strictly descending: row 0 scores 99994 to 100000, row 1 99987 to 99993.
        out += ",\"score\":" + std::to_string(100000 - i * 7 - r.below(7));
        out += ",\"bonus\":" + std::to_string(r.below(500)) + "." + std::to_string(r.below(100));
        out += ",\"user\":";
        user(out, r, 100000 + r.below(900000));
        out += '}';
    }
    out += ']';
}

}  // namespace

std::string feedDocument(std::size_t targetBytes) {
    Random r{20240611};
    std::string out;
    out.reserve(targetBytes + 4096);
    out += "{\"config\":{\"version\":\"3.2.1\",\"speed_play_seconds\":33,\"undo_buttons\":[1,3,5],";
    out += "\"bonus_zones\":[";
    for (int i = 0; i < 8; ++i) {
        if (i) out += ',';
        out += "{\"score\":" + std::to_string(20 + i) + ",\"name\":\"Zone " + std::to_string(i + 1) +
               "\",\"description\":\"Reach " + std::to_string(20 + i) + " tiles\\nfor a bonus\",\"isPercentage\":" +
               (i % 2 ? "true" : "false") + ",\"value\":" + std::to_string(i) + ".25,\"multiplier\":" +
               std::to_string(i + 1) + ",\"percentage\":0." + std::to_string(i * 11) + ",\"minimum\":" +
               std::to_string(i * 100) + "}";
    }
    out += "],\"prizes\":{\"instant\":10000,\"daily\":250.5,\"weekly\":1500,\"monthly\":25000},";
    out += "\"products\":[";
    for (int i = 0; i < 6; ++i) {
        if (i) out += ',';
        out += "{\"id\":\"com.zorvex.undo." + std::to_string((i + 1) * 5) + "\",\"undos\":" + std::to_string((i + 1) * 5) +
               ",\"price\":" + std::to_string(i) + ".99,\"title\":\"" + std::to_string((i + 1) * 5) +
               " undos\",\"best\":" + (i == 3 ? "true" : "false") + "}";
    }
    out += "],\"announcement\":\"Welcome back! \\u2605 Today\\u2019s jackpot is bigger than ever.\\t/ Play now\"},";
    out += "\"leaderboards\":{";
    const char* const boards[] = {"daily", "weekly", "global", "friends"};
    // Limits are cumulative: at 1048576 bytes a slice is 209715, so the boards end near 209715,
    // 419430, 629145 and 838860, leaving the last fifth to the winners.
    const std::size_t slice = targetBytes / 5;
    for (int b = 0; b < 4; ++b) {
        if (b) out += ',';
        out += "\"";
        out += boards[b];
        out += "\":";
        leaderboard(out, r, 1000000, slice * static_cast<std::size_t>(b + 1));
    }
    out += "},\"winners\":[";
    // The 64 bytes held back cover the 55-byte closing text; the last winner can still overshoot.
    for (int i = 0; out.size() < targetBytes - 64; ++i) {
        if (i) out += ',';
        out += "{\"date\":\"2024-06-" + std::to_string(10 + i % 20) + "\",\"amount\":" + std::to_string(r.below(10000)) +
               ",\"kind\":\"daily\",\"claimed\":" + (r.below(2) ? "true" : "false") + ",\"user\":";
        user(out, r, 100000 + r.below(900000));
        out += "}";
    }
    out += "],\"timestamp\":1718100000,\"isOnline\":true,\"notice\":null}";
    return out;
}

}  // namespace zorvex::bench

namespace zorvex::bench {

const std::string& sharedFeed() {
    static const std::string text = feedDocument();
    return text;
}

}  // namespace zorvex::bench
