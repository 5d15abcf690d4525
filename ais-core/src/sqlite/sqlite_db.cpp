// The owned SQLite connection and the way every store opens its database.
#include "sqlite/sqlite_db.hpp"

#include "sqlite/sqlite_statement.hpp"
#include "text/unicode_text.hpp"

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace sondrel {

// Compiled statements of fixed SQL texts, by text. `in_use` keeps one
// compiled statement from being handed out twice at once.
struct SqliteDb::StatementCache {
    struct Entry {
        sqlite3_stmt* statement = nullptr;
        bool in_use = false;
    };
    // A bound on the texts kept; the stores use a few dozen.
    static constexpr std::size_t max_entries = 128;
    std::unordered_map<std::string, Entry> entries;

    ~StatementCache() {
        for (auto& [text, entry] : entries) sqlite3_finalize(entry.statement);
    }
};

SqliteDb::SqliteDb(sqlite3* db) : db_(db), cache_(std::make_unique<StatementCache>()) {}

Result<SqliteDb> SqliteDb::open(const std::string& path) {
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    SqliteDb db(raw);  // owns the handle even when opening failed
    if (code != SQLITE_OK) {
        return Error{raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(code)};
    }
    sqlite3_extended_result_codes(raw, 1);
    return db;
}

SqliteDb::SqliteDb(SqliteDb&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), cache_(std::move(other.cache_)) {}

SqliteDb& SqliteDb::operator=(SqliteDb&& other) noexcept {
    if (this != &other) {
        cache_.reset();
        if (db_ != nullptr) sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        cache_ = std::move(other.cache_);
    }
    return *this;
}

SqliteDb::~SqliteDb() {
    cache_.reset();  // finalizes the cached statements first
    // close_v2 defers the close until any statement still alive is finalized,
    // so a connection dropped before its statements never leaks or crashes.
    if (db_ != nullptr) sqlite3_close_v2(db_);
}

Status SqliteDb::set_busy_timeout(int milliseconds) {
    if (sqlite3_busy_timeout(db_, milliseconds) != SQLITE_OK) return Error{error_text()};
    return {};
}

Status SqliteDb::execute_batch(std::string_view script) {
    // sqlite3_exec needs a terminated string; scripts are short.
    const std::string text(script);
    char* message = nullptr;
    const int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        std::string error = message != nullptr ? message : sqlite3_errstr(code);
        sqlite3_free(message);
        return Error{std::move(error)};
    }
    return {};
}

Status SqliteDb::execute(std::string_view sql) {
    auto statement = prepare(sql);
    if (!statement) return std::move(statement).take_error();
    return statement->run();
}

Status SqliteDb::execute_cached(std::string_view sql) {
    auto statement = prepare_cached(sql);
    if (!statement) return std::move(statement).take_error();
    return statement->run();
}

Result<SqliteStatement> SqliteDb::prepare(std::string_view sql) {
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    SqliteStatement statement(db_, raw);
    if (code != SQLITE_OK) return Error{error_text()};
    if (raw == nullptr) return Error{"no SQL statement in the text"};
    const std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
    // One statement per prepare: a second one would silently never run.
    if (!trim_white_space(rest).empty() && trim_white_space(rest) != ";") {
        return Error{"multiple SQL statements in one prepared statement"};
    }
    return statement;
}

Result<SqliteStatement> SqliteDb::prepare_cached(std::string_view sql) {
    const std::string key(sql);
    auto found = cache_->entries.find(key);
    if (found == cache_->entries.end()) {
        if (cache_->entries.size() >= StatementCache::max_entries) return prepare(sql);
        sqlite3_stmt* raw = nullptr;
        const char* tail = nullptr;
        const int code = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                            SQLITE_PREPARE_PERSISTENT, &raw, &tail);
        if (code != SQLITE_OK) {
            sqlite3_finalize(raw);
            return Error{error_text()};
        }
        const std::string_view rest(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail));
        if (raw == nullptr || (!trim_white_space(rest).empty() && trim_white_space(rest) != ";")) {
            sqlite3_finalize(raw);
            return prepare(sql);  // gives the plain form's error
        }
        found = cache_->entries.emplace(key, StatementCache::Entry{raw, false}).first;
    }
    StatementCache::Entry& entry = found->second;
    if (entry.in_use) return prepare(sql);  // the same text twice at once
    entry.in_use = true;
    return SqliteStatement(db_, entry.statement, &entry.in_use);
}

std::int64_t SqliteDb::changes() const { return sqlite3_changes64(db_); }

std::int64_t SqliteDb::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

std::string SqliteDb::error_text() const { return sqlite3_errmsg(db_); }

Status set_wal_mode(SqliteDb& db) { return db.execute("PRAGMA journal_mode = 'WAL'"); }

Result<bool> is_wal_mode(SqliteDb& db) {
    auto statement = db.prepare("PRAGMA journal_mode");
    if (!statement) return std::move(statement).take_error();
    auto row = statement->step();
    if (!row) return std::move(row).take_error();
    if (!*row) return false;
    auto mode = statement->column_text(0);
    if (!mode) return std::move(mode).take_error();
    return *mode == "wal";
}

Result<SqliteDb> open_store_database(const std::string& path, std::string_view schema_script) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) return Error{error.message() + " (os error " + std::to_string(error.value()) + ")"};
    }
    auto db = SqliteDb::open(path);
    if (!db) return db;
    (void)set_wal_mode(*db);  // a store still works in the default journal mode
    if (auto busy = db->set_busy_timeout(store_busy_timeout_ms); !busy) return std::move(busy).take_error();
    if (auto schema = db->execute_batch(schema_script); !schema) return std::move(schema).take_error();
    return db;
}

}  // namespace sondrel
