/*
 * Reads typed values out of SQL rows, adds one-row and one-value lookups on top of query(), keeps
 * the write-order key of each thread and picks the database backend. The lookups build on each
 * other: scalar() takes its row from one(), which runs the whole query and keeps the first row.
 * WriteOrder objects share one thread-local key, and each puts back the key it found.
 */
#include "server/storage/storage.h"

namespace zorvex::server {

std::int64_t SqlRow::i64(std::size_t i) const {
    const SqlValue& v = cols.at(i);
    if (auto p = std::get_if<std::int64_t>(&v)) return *p;
    if (auto p = std::get_if<double>(&v)) return static_cast<std::int64_t>(*p);
    return 0;
}

double SqlRow::real(std::size_t i) const {
    const SqlValue& v = cols.at(i);
    if (auto p = std::get_if<double>(&v)) return *p;
    if (auto p = std::get_if<std::int64_t>(&v)) return static_cast<double>(*p);
    return 0;
}

std::string SqlRow::text(std::size_t i) const {
    const SqlValue& v = cols.at(i);
    if (auto p = std::get_if<std::string>(&v)) return *p;
    // Integers print exactly, while reals print with six decimals, so 1.5 gives "1.500000".
    if (auto p = std::get_if<std::int64_t>(&v)) return std::to_string(*p);
    if (auto p = std::get_if<double>(&v)) return std::to_string(*p);
    return {};
}

std::optional<SqlRow> StoreTx::one(std::string_view sql, const std::vector<SqlValue>& params) {
    auto rows = query(sql, params);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

std::int64_t StoreTx::scalar(std::string_view sql, const std::vector<SqlValue>& params, std::int64_t fallback) {
    auto row = one(sql, params);
    // SUM over no rows returns one row holding NULL, which gives the fallback here; a text value
    // is not null and gives 0 through i64().
    if (!row || row->cols.empty() || row->isNull(0)) return fallback;
    return row->i64(0);
}

void StoreTx::needOwnTransaction() const {
    if (shared_) throw NeedsOwnTransaction();
}

namespace {
thread_local std::uint64_t tWriteOrder = 0;
}  // namespace

// FNV-1a: the same key on every server of a database (and never 0 for a key, which stays "none").
WriteOrder::WriteOrder(std::string_view userKey) : previous_(tWriteOrder) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : userKey) h = (h ^ c) * 1099511628211ull;
    tWriteOrder = userKey.empty() ? 0 : (h == 0 ? 1 : h);
}

WriteOrder::WriteOrder(std::uint64_t order) : previous_(tWriteOrder) { tWriteOrder = order; }

// Scopes on one thread must end in reverse order of their start, or an outer key would be replaced
// by a stale one.
WriteOrder::~WriteOrder() { tWriteOrder = previous_; }

std::uint64_t WriteOrder::current() { return tWriteOrder; }

bool isPostgresDatabase(std::string_view database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Storage> openStorage(const std::string& database, StorageOptions options) {
    if (isPostgresDatabase(database)) return openPostgresStorage(database, options);
    constexpr std::string_view kSqlite = "sqlite:";
    // Replaces whatever path the caller set: "sqlite:game.db" and "game.db" both give "game.db".
    options.path = database.rfind(kSqlite, 0) == 0 ? database.substr(kSqlite.size()) : database;
    return openSqliteStorage(options);
}

}  // namespace zorvex::server
