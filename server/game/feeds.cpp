/*
 * Configuration, boards and winners are gathered from one storage read into two JSON texts, which
 * are then written to disk and swapped into memory as a pair. The pages answer from the copies in
 * memory, so serving them needs no database access. A server that did not build the texts can take
 * a saved pair from the database and installs it the same way. The two per-user lists are
 * different: they query the storage on each request. Separate locks cover building, installing and
 * the short swap that readers wait for.
 */
#include "server/game/feeds.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/json/json.h"
#include "platform/log.h"
#include "server/core/services.h"
#include "server/game/prizes.h"
#include "server/http/router.h"
#include "server/storage/storage.h"
#include "server/tables/scores.h"
#include "server/tables/users.h"

namespace zorvex::server {
namespace {

// The most rows a board has in either document.
constexpr int kBoardSize = 100;

json zoneJson(const BonusZone& z) {
    json o = json::_object();
    o._set("score", z.score);
    o._set("name", z.name);
    o._set("description", z.description);
    o._set("isPercentage", z.isPercentage);
    o._set("value", static_cast<double>(z.value));
    o._set("multiplier", z.multiplier);
    o._set("percentage", static_cast<double>(z.percentage));
    o._set("minimum", z.minimum);
    return o;
}

// `date` labels the whole board rather than the row: the day, the week's Monday, or empty for the
// global board. The amount and `yourScore` are the same fixed values in every row.
json entryJson(const BoardRow& row, const std::string& date) {
    json user = json::_object();
    user._set("id", row.userId);
    user._set("username", row.username);
    user._set("profile_image", row.profileImage);
    json e = json::_object();
    e._set("user", user);
    e._set("score", row.score);
    e._set("date", date);
    e._set("amount", "");
    e._set("yourScore", 0);
    return e;
}

json boardJson(const std::vector<BoardRow>& rows, const std::string& date) {
    json arr = json::_array();
    for (const auto& r : rows) arr._push(entryJson(r, date));
    return arr;
}

// With no winner of this type yet, the object still has all its keys, filled with 0, empty text
// and a null score. The outer join keeps a winner whose user row is gone, with an empty name and
// picture.
json winnerJson(StoreTx& tx, const std::string& type) {
    json w = json::_object();
    auto r = tx.one("SELECT w.user_id, w.amount, w.score, w.game_id, COALESCE(u.profile_image, ''), "
                    "COALESCE(u.username, ''), w.added_ms FROM winners w LEFT JOIN users u ON u.id = w.user_id "
                    "WHERE w.type = ? ORDER BY w.added_ms DESC, w.id DESC LIMIT 1",
                    {type});
    w._set("user_id", r ? r->i64(0) : 0);
    w._set("type", type);
    w._set("amount", r ? r->text(1) : "");
    // A missing score goes out as null, which keeps it apart from a real score of 0.
    if (r && !r->isNull(2)) w._set("score", r->i64(2));
    else w._set("score", json::_null());
    w._set("game_id", r ? r->text(3) : "");
    w._set("profile_image", r ? r->text(4) : "");
    w._set("username", r ? r->text(5) : "");
    w._set("added", r ? sqlUtc(r->i64(6)) : "");
    return w;
}

}  // namespace

// Valid empty documents stand in until the first install, so the getters do not return a null
// pointer.
Feeds::Feeds(std::string folder) : folder_(std::move(folder)) {
    payload_ = std::make_shared<const std::string>("{}");
    weekly_ = std::make_shared<const std::string>("[]");
}

// Only the pointer is copied under the lock. The caller's text stays alive and unchanged even if
// an install replaces it meanwhile.
std::shared_ptr<const std::string> Feeds::payload() const {
    std::lock_guard lock(mutex_);
    return payload_;
}

std::shared_ptr<const std::string> Feeds::weekly() const {
    std::lock_guard lock(mutex_);
    return weekly_;
}

std::int64_t Feeds::generatedMs() const {
    std::lock_guard lock(mutex_);
    return generatedMs_;
}

void Feeds::publish(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(folder_);
    const std::filesystem::path target = std::filesystem::path(folder_) / name;
    // Named by process: servers sharing a data folder never write into each other's file.
    const std::filesystem::path temp =
        std::filesystem::path(folder_) / ("." + name + "." + std::to_string(::getpid()) + ".tmp");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushing first brings out errors of buffered writes, such as a full disk, before the
        // check. A failure then throws and the old feed file stays in place.
        out.flush();
        if (!out) throw std::runtime_error("cannot write feed " + temp.string());
    }
    std::filesystem::rename(temp, target);  // readers see the old file or the new one, never half
}

void Feeds::regenerate(Services& s) { install(build(s)); }

// Only builds and returns the pair; nothing is served until it is passed to install. The lock lets
// one build run at a time.
FeedDocuments Feeds::build(Services& s) {
    std::lock_guard busy(regenerating_);
    built_.fetch_add(1);
    // The clock is read once, so the board dates, both time fields and the stamp of the pair agree
    // even when the build runs across midnight.
    const std::int64_t now = s.clock.nowMs();
    const std::string today = s.calendar.dayOf(now);
    const std::string yesterday = Calendar::addDays(today, -1);
    const std::string weekStart = s.calendar.weekStartOf(now);
    const std::string weekEnd = s.calendar.weekEndOf(now);

    json payload = json::_object();
    // Declared outside the read because the same board goes into the payload and also forms the
    // second document.
    json weekly;
    s.storage.read([&](StoreTx& tx) {
        json config = json::_object();
        json zones = json::_array();
        for (const auto& z : s.config.zones) zones._push(zoneJson(z));
        config._set("zones", zones);
        json undos = json::_object();
        for (const auto& p : s.config.undoPacks) {
            json ids = json::_array();
            ids._push(p.productId);
            // Packs are keyed by their number of undos as text, with the product id in a list: 10
            // undos gives "10": [id].
            undos._set(std::to_string(p.undos), ids);
        }
        json products = json::_object();
        products._set("undos", undos);
        config._set("products", products);
        json prizes = json::_object();
        for (const char* name : {"jackpot", "daily", "second", "third", "fourth", "global", "weekly"}) {
            json amounts = json::_array();
            // Each prize is a list holding a single amount.
            amounts._push(prizeAmount(s.config, name));
            prizes._set(name, amounts);
        }
        config._set("prizes", prizes);
        json cost = json::_array();
        for (int c : s.config.undoCost) cost._push(c);
        config._set("undoCost", cost);
        payload._set("config", config);

        weekly = boardJson(rangeBoard(tx, weekStart, weekEnd, kBoardSize), weekStart);
        json boards = json::_object();
        // As text, these bounds sort below and above any real day, so the range covers all of
        // them.
        boards._set("global", boardJson(rangeBoard(tx, "0000-00-00", "9999-99-99", kBoardSize), ""));
        boards._set("weekly", weekly);
        boards._set("today", boardJson(dayBoard(tx, today, kBoardSize), today));
        boards._set("yesterday", boardJson(dayBoard(tx, yesterday, kBoardSize), yesterday));
        payload._set("leaderboards", boards);

        json winners = json::_object();
        for (const char* type : {"daily", "weekly", "global", "super"}) winners._set(type, winnerJson(tx, type));
        payload._set("winners", winners);
    });
    // Whole seconds here, while the stamp returned with the documents stays in milliseconds:
    // 1700000000999 gives 1700000000.
    payload._set("timestamp", now / 1000);
    json online = json::_object();
    online._set("id", "1");
    online._set("status", "1");
    online._set("title", s.config.announceTitle);
    online._set("message", s.config.announceMessage);
    online._set("enabled", "1");
    online._set("time", sqlUtc(now));
    payload._set("isOnline", online);

    return FeedDocuments{std::make_shared<const std::string>(payload.stringify()),
                         std::make_shared<const std::string>(weekly.stringify()), now};
}

void Feeds::install(const FeedDocuments& docs) {
    // Held through the file writes and the swap, so two installs cannot mix their files or leave
    // disk and memory with different pairs. `mutex_` is taken only after the writes, so readers
    // never wait for the disk.
    std::lock_guard busy(installing_);
    try {
        publish("payload.json", *docs.payload);
        publish("weekly.json", *docs.weekly);
    } catch (const std::exception& e) {
        Log::error(std::string("feeds: ") + e.what());
    }
    std::lock_guard lock(mutex_);
    payload_ = docs.payload;
    weekly_ = docs.weekly;
    generatedMs_ = docs.generatedMs;
}

// Both rows get the same stamp and belong to the caller's transaction, which is what lets refresh
// treat them as a pair.
void Feeds::save(StoreTx& tx, const FeedDocuments& docs) {
    for (const auto& [name, body] : {std::pair{"payload", docs.payload}, std::pair{"weekly", docs.weekly}}) {
        tx.exec("INSERT INTO feeds (name, body, generated_ms) VALUES (?, ?, ?) ON CONFLICT (name) DO UPDATE SET "
                "body = excluded.body, generated_ms = excluded.generated_ms",
                {std::string(name), *body, docs.generatedMs});
    }
}

bool Feeds::refresh(Storage& storage) {
    std::optional<FeedDocuments> newer;
    // The stamp is 0 before the first install, so a server that has just started takes a saved
    // pair with any other stamp.
    const std::int64_t served = generatedMs();
    storage.read([&](StoreTx& tx) {
        // Both rows are written in one transaction, so one snapshot holds a matching pair.
        const auto rows = tx.query("SELECT name, body, generated_ms FROM feeds WHERE generated_ms <> ? ORDER BY name", {served});
        // When the saved pair is the one already served, the filter returns no rows and refresh
        // reports false.
        if (rows.size() != 2) return;
        FeedDocuments docs;
        docs.generatedMs = rows[0].i64(2);
        docs.payload = std::make_shared<const std::string>(rows[0].text(1));
        docs.weekly = std::make_shared<const std::string>(rows[1].text(1));
        newer = std::move(docs);
    });
    if (!newer) return false;
    // Runs after the read has ended, so the file writes do not hold the storage.
    install(*newer);
    return true;
}

namespace {

// "winners" and "todayscores" are public lists the client asks for by user id. A user key, when
// sent, must be live (code 5 otherwise), so a signed-out device learns it on its next request.
// The game sends the field even without a key; an empty one is no session to expire.
void checkOptionalKey(StoreTx& tx, const Form& form) {
    const auto key = form.get("user_key");
    // An absent key and an empty one both pass without a lookup.
    if (key && !key->empty()) requireUser(tx, form);
}

// Lists the latest 30 daily winners, each beside the total that the user in `user_id` reached on
// the same day.
Answer winners(Services& s, const ActionRequest& r) {
    json rows = json::_array();
    s.storage.read([&](StoreTx& tx) {
        checkOptionalKey(tx, r.form);
        const std::int64_t userId = r.form.integer("user_id", 0, std::numeric_limits<std::int64_t>::max());
        // The user id belongs in the join condition: in WHERE it would drop the days this user did
        // not play. Those days stay in the list with a total of 0.
        for (const auto& w : tx.query("SELECT w.period, w.score, w.amount, COALESCE(d.total, 0), w.user_id, "
                                      "COALESCE(u.username, ''), COALESCE(u.profile_image, '') FROM winners w "
                                      "LEFT JOIN users u ON u.id = w.user_id "
                                      "LEFT JOIN day_scores d ON d.day = w.period AND d.user_id = ? "
                                      "WHERE w.type = 'daily' ORDER BY w.period DESC LIMIT 30",
                                      {userId})) {
            json row = json::_array();
            // Rows are plain arrays, so the position gives the meaning: day, winning score,
            // amount, own total, winner's id, name, picture. The stored day gets a midnight time
            // added, and every value goes out as text.
            row._push(w.text(0) + " 00:00:00");
            row._push(w.text(1));
            row._push(w.text(2));
            row._push(w.text(3));
            row._push(w.text(4));
            row._push(w.text(5));
            row._push(w.text(6));
            rows._push(row);
        }
    });
    return Answer::data(rows);
}

Answer todayScores(Services& s, const ActionRequest& r) {
    // Today follows the game's calendar, not UTC, to match the day stored with each game.
    const std::string today = s.calendar.dayOf(s.clock.nowMs());
    json games = json::_object();
    s.storage.read([&](StoreTx& tx) {
        checkOptionalKey(tx, r.form);
        const std::int64_t userId = r.form.integer("user_id", 0, std::numeric_limits<std::int64_t>::max());
        // today -> game id -> [score, bonus, points] of each ended round
        for (const auto& g : tx.query("SELECT id, score, bonus, points FROM games WHERE user_id = ? AND day = ? "
                                      "AND counted = 1 ORDER BY id",
                                      {userId, today})) {
            json v = json::_array();
            v._push(g.i64(1));
            v._push(g.i64(2));
            v._push(g.i64(3));
            games._set(std::to_string(g.i64(0)), v);
        }
    });
    json data = json::_object();
    // The date key is there even when no round has ended; its object is then empty.
    data._set(today, games);
    return Answer::data(data);
}

}  // namespace

void registerGlobalActions(Router& router, Services& services) {
    // The handlers keep this pointer, so the services must outlive the router.
    Services* s = &services;
    router.action("actions/global.php", "winners", AnswerStyle::Envelope,
                  [s](const ActionRequest& r) { return winners(*s, r); });
    router.action("actions/global.php", "todayscores", AnswerStyle::Envelope,
                  [s](const ActionRequest& r) { return todayScores(*s, r); });
    router.quickPage("cron/payload.json", [s](const PageRequest&) {
        Answer a;
        // The text is copied into the answer, so a later install does not affect a reply already
        // made.
        a.body = *s->feeds.payload();
        return a;
    });
    router.quickPage("cron/weekly.json", [s](const PageRequest&) {
        Answer a;
        a.body = *s->feeds.weekly();
        return a;
    });
}

}  // namespace zorvex::server
