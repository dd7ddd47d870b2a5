/*
 * Maps games between table rows and GameRow, and writes back only what changed. loadGame() keeps a
 * snapshot of the saved values in `stored`; saveGame() and saveGameChecked() build the values
 * again, compare them position by position and update the columns that differ. The column lists,
 * values() and the index numbers in loadGame() and saveGameChecked() all rest on one column order,
 * so a new column has to be added to each of them at the same place.
 */
#include "server/tables/games.h"

#include <charconv>

#include "server/storage/storage.h"

namespace zorvex::server {
namespace {

// Writes the slots in index order as decimal numbers with commas between them, such as "0,3,12";
// parseBoard() reads this form back.
std::string boardText(const rules::Board& b) {
    std::string out;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i) out.push_back(',');
        out += std::to_string(b[i]);
    }
    return out;
}

rules::Board parseBoard(const std::string& text) {
    rules::Board b{};
    std::size_t slot = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && slot < b.size()) {
        int v = 0;
        auto [next, ec] = std::from_chars(p, end, v);
        // from_chars skips no spaces and takes no plus sign, so the text must look as boardText()
        // writes it; "1,x" fails here at the second slot.
        if (ec != std::errc()) throw StorageError("corrupt board of a stored game");
        b[slot++] = v;
        p = next;
        if (p < end && *p == ',') ++p;
    }
    // Text that ends early, such as an empty column, leaves slots unfilled and is refused rather
    // than padded with zeros.
    if (slot != b.size()) throw StorageError("corrupt board of a stored game");
    return b;
}

// loadGame() reads these by position. The id comes first, so a column at index i in kSavedColumns
// is at i + 1 here: draws is 6 there and 7 here.
constexpr const char* kColumns =
    "id, user_id, COALESCE(challenge_id, 0), day, created_ms, updated_ms, seed, draws, board, pending, pending_in_speed, "
    "state, undos_used, free_undo_used, speed_offer_ms, speed_end_ms, speed_used, free_speed, score, bonus, points, "
    "counted, jackpot, last_tile, last_answer, foreseen, dealt_ms, last_paid, last_paid_answer";

std::vector<SqlValue> values(const GameRow& g);

}  // namespace

std::optional<GameRow> loadGame(StoreTx& tx, std::int64_t id) {
    // In a write, locked to the commit: the same game's move on another server waits for this one.
    auto r = tx.one(std::string("SELECT ") + kColumns + (tx.readOnly() ? " FROM games WHERE id = ?" : " FROM games WHERE id = ? FOR UPDATE"),
                    {id});
    if (!r) return std::nullopt;
    GameRow g;
    g.id = r->i64(0);
    g.userId = r->i64(1);
    g.challengeId = r->i64(2);
    g.day = r->text(3);
    g.createdMs = r->i64(4);
    g.updatedMs = r->i64(5);
    g.seed = r->text(6);
    g.draws = r->i64(7);
    g.board = parseBoard(r->text(8));
    g.pending = static_cast<int>(r->i64(9));
    g.pendingInSpeed = r->i64(10) != 0;
    const std::string state = r->text(11);
    // The state is stored as a single character, the value of the enum; an empty text reads as a
    // finished game.
    g.state = state.empty() ? GameState::Over : static_cast<GameState>(state[0]);
    g.undosUsed = static_cast<int>(r->i64(12));
    g.freeUndoUsed = r->i64(13) != 0;
    g.speedOfferMs = r->i64(14);
    g.speedEndMs = r->i64(15);
    g.speedUsed = r->i64(16) != 0;
    g.freeSpeed = static_cast<int>(r->i64(17));
    g.score = static_cast<int>(r->i64(18));
    g.bonus = static_cast<int>(r->i64(19));
    g.points = static_cast<int>(r->i64(20));
    g.counted = r->i64(21) != 0;
    g.jackpot = r->i64(22) != 0;
    g.lastTile = static_cast<int>(r->i64(23));
    g.lastAnswer = r->text(24);
    g.foreseen = r->i64(25) != 0;
    g.dealtMs = r->i64(26);
    g.lastPaid = r->text(27);
    g.lastPaidAnswer = r->text(28);
    // The snapshot is built by values() and not copied from the row, so both sides of a later
    // comparison went through the same conversions and an untouched field compares equal.
    g.stored = values(g);
    return g;
}

namespace {

// The columns values() gives, in its order.
constexpr const char* kSavedColumns[] = {
    "user_id", "challenge_id", "day", "created_ms", "updated_ms", "seed", "draws", "board", "pending",
    "pending_in_speed", "state", "undos_used", "free_undo_used", "speed_offer_ms", "speed_end_ms", "speed_used",
    "free_speed", "score", "bonus", "points", "counted", "jackpot", "last_tile", "last_answer", "foreseen", "dealt_ms",
    "last_paid", "last_paid_answer"};

// Gives the game's values in the order of kSavedColumns, without the id. Flags become 0 or 1 and
// ints are widened to 64 bits, so that each value has one fixed type in the variant; values of
// different types would never compare equal.
std::vector<SqlValue> values(const GameRow& g) {
    auto b = [](bool v) { return static_cast<std::int64_t>(v ? 1 : 0); };
    auto n = [](int v) { return static_cast<std::int64_t>(v); };
    std::vector<SqlValue> v;
    v.reserve(30);  // room for the id saveGame appends
    v.emplace_back(g.userId);
    // No challenge is 0 in memory and NULL in the table; saveGameChecked() relies on this with its
    // "challenge_id IS NULL".
    if (g.challengeId) v.emplace_back(g.challengeId);
    else v.emplace_back(nullptr);
    v.emplace_back(g.day);
    v.emplace_back(g.createdMs);
    v.emplace_back(g.updatedMs);
    v.emplace_back(g.seed);
    v.emplace_back(g.draws);
    v.emplace_back(boardText(g.board));
    v.emplace_back(n(g.pending));
    v.emplace_back(b(g.pendingInSpeed));
    v.emplace_back(std::string(1, static_cast<char>(g.state)));
    v.emplace_back(n(g.undosUsed));
    v.emplace_back(b(g.freeUndoUsed));
    v.emplace_back(g.speedOfferMs);
    v.emplace_back(g.speedEndMs);
    v.emplace_back(b(g.speedUsed));
    v.emplace_back(n(g.freeSpeed));
    v.emplace_back(n(g.score));
    v.emplace_back(n(g.bonus));
    v.emplace_back(n(g.points));
    v.emplace_back(b(g.counted));
    v.emplace_back(b(g.jackpot));
    v.emplace_back(n(g.lastTile));
    v.emplace_back(g.lastAnswer);
    v.emplace_back(b(g.foreseen));
    v.emplace_back(g.dealtMs);
    v.emplace_back(g.lastPaid);
    v.emplace_back(g.lastPaidAnswer);
    // Catches a value added or dropped on one side only. Two values in swapped places pass, so the
    // order still has to be compared by eye.
    if (v.size() != std::size(kSavedColumns)) throw StorageError("game columns out of step");
    return v;
}

}  // namespace

// The column list here must follow the order of values(). The new id is returned and not put into
// `g`, and `g.stored` stays as it was: the caller sets the id and calls markStored() before saving
// only differences.
std::int64_t insertGame(StoreTx& tx, const GameRow& g) {
    tx.exec("INSERT INTO games (user_id, challenge_id, day, created_ms, updated_ms, seed, draws, board, pending, "
            "pending_in_speed, state, undos_used, free_undo_used, speed_offer_ms, speed_end_ms, speed_used, free_speed, "
            "score, bonus, points, counted, jackpot, last_tile, last_answer, foreseen, dealt_ms, last_paid, last_paid_answer) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            values(g));
    return tx.lastInsertId();
}

void saveGame(StoreTx& tx, const GameRow& g) {
    // Only the columns that differ from what was loaded; a row not loaded here is written whole.
    const std::vector<SqlValue> now = values(g);
    const bool whole = g.stored.size() != now.size();
    std::string sql = "UPDATE games SET ";
    std::vector<SqlValue> params;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (!whole && now[i] == g.stored[i]) continue;
        // Each written column adds one parameter, so an empty list also means that this is the
        // first column and needs no comma.
        if (!params.empty()) sql += ", ";
        sql += kSavedColumns[i];
        sql += " = ?";
        params.push_back(now[i]);
    }
    // An unchanged game sends no statement, as an UPDATE with an empty SET list would be a syntax
    // error.
    if (params.empty()) return;
    sql += " WHERE id = ?";
    params.emplace_back(g.id);
    tx.exec(sql, params);
}

// Saves a game only if its row still matches the snapshot and its owner still has this key hash.
// The test and the change are one statement, so nothing can slip in between them. False means that
// no row matched and nothing was written; the caller then has to load the game again before
// deciding anything.
bool saveGameChecked(StoreTx& tx, const GameRow& g, const std::string& keyHash) {
    const std::vector<SqlValue> now = values(g);
    if (g.stored.size() != now.size()) throw StorageError("a checked save needs the row as it was loaded");
    std::string sql = "UPDATE games SET ";
    std::vector<SqlValue> params;
    for (std::size_t i = 0; i < now.size(); ++i) {
        if (now[i] == g.stored[i]) continue;
        if (!params.empty()) sql += ", ";
        sql += kSavedColumns[i];
        sql += " = ?";
        params.push_back(now[i]);
    }
    if (params.empty()) {  // nothing changed: the check alone
        // Setting a column to itself keeps the statement valid, so the conditions are still tested
        // and a matching row still counts as one.
        sql += "updated_ms = updated_ms";
    }
    // The columns every other change of a game in play moves, compared with what was kept.
    sql += " WHERE id = ? AND user_id = ? AND user_id = (SELECT id FROM users WHERE key_hash = ?) "
           "AND challenge_id IS NULL AND state = ? AND draws = ? AND pending = ? AND undos_used = ? "
           "AND speed_end_ms = ? AND free_speed = ? AND updated_ms = ?";
    params.emplace_back(g.id);
    params.push_back(g.stored[0]);  // user_id
    params.emplace_back(keyHash);
    // Indexes into kSavedColumns, in the order of the conditions above: state, draws, pending,
    // undos_used, speed_end_ms, free_speed, updated_ms. They come from the snapshot, since `g` may
    // already hold the new values.
    for (const std::size_t column : std::initializer_list<std::size_t>{10, 6, 8, 11, 14, 16, 4}) params.push_back(g.stored[column]);
    return tx.exec(sql, params) == 1;
}

// Needed after a save if the same GameRow is changed and saved again, since saving leaves the
// snapshot alone. Without it, a score loaded as 5, saved as 8 and set back to 5 would look
// unchanged and the table would keep 8.
void markStored(GameRow& g) { g.stored = values(g); }

std::vector<std::int64_t> openGameIds(StoreTx& tx, std::int64_t userId) {
    // The literal state lets both databases use the partial index games_open.
    std::vector<std::int64_t> ids;
    for (const auto& row : tx.query("SELECT id FROM games WHERE user_id = ? AND state = 'P'", {userId})) {
        ids.push_back(row.i64(0));
    }
    return ids;
}

// The request key is not part of GameRow or kSavedColumns, so saving a game never touches it.
void setGameRequestKey(StoreTx& tx, std::int64_t id, const std::string& requestKey) {
    tx.exec("UPDATE games SET request_key = ? WHERE id = ?", {requestKey, id});
}

// The key is looked up among this player's games only; if several carry it, the one with the
// highest id is returned.
std::optional<std::int64_t> findGameByRequestKey(StoreTx& tx, std::int64_t userId, const std::string& requestKey) {
    auto r = tx.one("SELECT id FROM games WHERE user_id = ? AND request_key = ? ORDER BY id DESC LIMIT 1",
                    {userId, requestKey});
    if (!r) return std::nullopt;
    return r->i64(0);
}

}  // namespace zorvex::server
