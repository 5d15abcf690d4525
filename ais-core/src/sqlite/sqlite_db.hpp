// One SQLite connection, owned. The three stores each keep exactly one of
// these behind their own mutex (store_lock.hpp), so the connection is opened
// without SQLite's connection mutex: the program's lock already serializes
// every use, and a second mutex per call would only cost time.
//
// Every failure is returned as the text SQLite gives for it, because the
// stores pass database errors up to the page unchanged.
#pragma once

#include "core/result.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;

namespace sondrel {

class SqliteStatement;

class SqliteDb {
public:
    // Opens read-write, creating the file when missing, with extended result
    // codes on and without SQLite's connection mutex.
    static Result<SqliteDb> open(const std::string& path);

    SqliteDb(SqliteDb&& other) noexcept;
    SqliteDb& operator=(SqliteDb&& other) noexcept;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    ~SqliteDb();

    Status set_busy_timeout(int milliseconds);

    // Runs a script of one or more statements as one batch (schema scripts,
    // multi-statement deletes). Rows that statements answer are ignored.
    Status execute_batch(std::string_view script);

    // Prepares and runs one statement without parameters; answered rows are
    // ignored.
    Status execute(std::string_view sql);

    // execute() through the statement cache, for fixed texts such as
    // "BEGIN DEFERRED" and "COMMIT".
    Status execute_cached(std::string_view sql);

    // Prepares exactly one statement; parameters are numbered (?1, ?2, ...).
    Result<SqliteStatement> prepare(std::string_view sql);

    // The same for a fixed SQL text that runs again and again (every report
    // runs the same handful of statements): the statement is compiled once
    // per connection and handed out again, reset and with its bindings
    // cleared, when the returned SqliteStatement goes. Never use it for texts
    // built from data, which would only fill the cache. A statement must not
    // outlive its connection.
    Result<SqliteStatement> prepare_cached(std::string_view sql);

    // Rows changed by the latest INSERT, UPDATE or DELETE.
    std::int64_t changes() const;
    std::int64_t last_insert_rowid() const;

    // The text of the latest error on this connection.
    std::string error_text() const;

    sqlite3* handle() const { return db_; }

private:
    struct StatementCache;

    explicit SqliteDb(sqlite3* db);
    sqlite3* db_ = nullptr;
    std::unique_ptr<StatementCache> cache_;
};

// Sets the journal mode of the main database to WAL ("PRAGMA journal_mode =
// 'WAL'"; the answered row is ignored). Callers ignore a failure: a store
// still works in the default journal mode.
Status set_wal_mode(SqliteDb& db);

// True when the main database runs in WAL mode now.
Result<bool> is_wal_mode(SqliteDb& db);

// The busy time-out every store connection uses.
inline constexpr int store_busy_timeout_ms = 3000;

// Opens a store database the way all three stores are opened: creates the
// file's parent directory when the path has one (failure: the system error
// text), opens the connection, sets WAL mode (failure ignored), sets the busy
// time-out of 3,000 ms and runs the schema script as one batch.
Result<SqliteDb> open_store_database(const std::string& path, std::string_view schema_script);

}  // namespace sondrel
