#pragma once
// Where a test's database lives. By default a SQLite file in the test's own folder; when the test
// command runs beside a PostgreSQL server (scripts/with-postgres.sh puts its address in
// ZORVEX_TEST_POSTGRES), a schema of its own on that server, dropped at the end, so tests run in
// parallel on one server without seeing each other.
#include <libpq-fe.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

namespace zorvex::server {

class TestDatabase {
public:
    // `dir`: where the SQLite file goes (zorvex.db in it).
    explicit TestDatabase(const std::filesystem::path& dir) {
        const char* base = std::getenv("ZORVEX_TEST_POSTGRES");
        if (base == nullptr || *base == '\0') {
            url_ = "sqlite:" + (dir / "zorvex.db").string();
            return;
        }
        base_ = base;
        std::random_device rd;
        schema_ = "t" + std::to_string(::getpid()) + "_" + std::to_string(rd());
        admin("CREATE SCHEMA " + schema_);
        url_ = base_ + (base_.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema_ +
               "&application_name=" + schema_;
    }
    ~TestDatabase() {
        if (!schema_.empty()) {
            try {
                admin("DROP SCHEMA " + schema_ + " CASCADE");
            } catch (...) {
            }
        }
    }
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The `database` setting for this test.
    const std::string& url() const { return url_; }
    bool postgres() const { return !schema_.empty(); }
    // The test's schema, also the application name of every connection made with url().
    const std::string& schema() const { return schema_; }

    // Runs a statement of the test's own making in its schema, outside the server (PostgreSQL).
    void admin(const std::string& sql) const {
        PGconn* c = PQconnectdb(base_.c_str());
        std::string error;
        if (PQstatus(c) != CONNECTION_OK) {
            error = PQerrorMessage(c);
        } else {
            const std::string scoped = schema_.empty() ? sql : "SET search_path TO " + schema_ + "; " + sql;
            PGresult* r = PQexec(c, scoped.c_str());
            if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK) error = PQerrorMessage(c);
            PQclear(r);
        }
        PQfinish(c);
        if (!error.empty()) throw std::runtime_error("test database: " + error);
    }

private:
    std::string base_;
    std::string schema_;
    std::string url_;
};

}  // namespace zorvex::server
