// Prepared statements: binding numbered parameters, stepping, and the typed
// column reads whose type rules the stores rely on.
#include "sqlite/sqlite_statement.hpp"

#include <sqlite3.h>

#include <utility>

namespace sondrel {
namespace {

// Maps SQLite's type codes to the names used in column_type_error's message. Any code not matched
// here is reported as "Blob".
const char* type_name(int type) {
    switch (type) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    default: return "Blob";
    }
}

}  // namespace

// The moved-from statement keeps db_, but its statement_ and lent_flag_ become null. Its release()
// then does nothing, so a cached statement goes back to the cache only once.
SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : db_(other.db_),
      statement_(std::exchange(other.statement_, nullptr)),
      lent_flag_(std::exchange(other.lent_flag_, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The statement held now must be released before taking the other one. Otherwise it would
        // stay unfinalized, or its cache entry would stay marked in use, and prepare_cached would
        // then compile fresh copies of that text.
        release();
        db_ = other.db_;
        statement_ = std::exchange(other.statement_, nullptr);
        lent_flag_ = std::exchange(other.lent_flag_, nullptr);
    }
    return *this;
}

SqliteStatement::~SqliteStatement() { release(); }

// A statement lent from the cache (lent_flag_ set) is reset and handed back by clearing the
// entry's in_use flag. A statement prepared on its own is finalized instead. Nulling both pointers
// afterwards makes a second call, such as the destructor after a move-assign, a no-op.
void SqliteStatement::release() {
    if (statement_ == nullptr) return;
    if (lent_flag_ != nullptr) {
        // Back to the cache: no row set left open (which would keep a read
        // transaction alive) and no value of this use left bound.
        sqlite3_reset(statement_);
        // The next user of this cached text then starts with every parameter unbound, which reads
        // as NULL, instead of silently reusing this use's values.
        sqlite3_clear_bindings(statement_);
        *lent_flag_ = false;
    } else {
        sqlite3_finalize(statement_);
    }
    statement_ = nullptr;
    lent_flag_ = nullptr;
}

// Turns a bind code into a Status that carries the connection's latest error text.
Status SqliteStatement::bind_result(int code) const {
    if (code != SQLITE_OK) return Error{sqlite3_errmsg(db_)};
    return {};
}

Status SqliteStatement::bind_int64(int index, std::int64_t value) {
    return bind_result(sqlite3_bind_int64(statement_, index, value));
}

Status SqliteStatement::bind_double(int index, double value) {
    return bind_result(sqlite3_bind_double(statement_, index, value));
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, so the view may end right after this call. The
// size is passed explicitly, so no terminating zero is needed.
Status SqliteStatement::bind_text(int index, std::string_view value) {
    return bind_result(sqlite3_bind_text64(statement_, index, value.data(), value.size(),
                                           SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status SqliteStatement::bind_null(int index) { return bind_result(sqlite3_bind_null(statement_, index)); }

// Only ROW and DONE count as success. Any other code, such as BUSY once the busy time-out has run
// out, becomes an Error carrying SQLite's text.
Result<bool> SqliteStatement::step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    return Error{sqlite3_errmsg(db_)};
}

// Steps until DONE and discards any rows. It stops at the first failing step.
Status SqliteStatement::run() {
    for (;;) {
        auto row = step();
        if (!row) return std::move(row).take_error();
        if (!*row) return {};
    }
}

// For example, a NULL in column 2 named mmsi gives "Invalid column type Null at index: 2, name:
// mmsi".
Error SqliteStatement::column_type_error(int index) const {
    const char* name = sqlite3_column_name(statement_, index);
    std::string text = "Invalid column type ";
    text += type_name(sqlite3_column_type(statement_, index));
    text += " at index: " + std::to_string(index) + ", name: " + (name != nullptr ? name : "");
    return Error{std::move(text)};
}

// This read is strict: a REAL or TEXT value is an error rather than being converted by SQLite.
Result<std::int64_t> SqliteStatement::column_int64(int index) const {
    if (sqlite3_column_type(statement_, index) != SQLITE_INTEGER) return column_type_error(index);
    return static_cast<std::int64_t>(sqlite3_column_int64(statement_, index));
}

Result<double> SqliteStatement::column_double(int index) const {
    const int type = sqlite3_column_type(statement_, index);
    if (type == SQLITE_FLOAT) return sqlite3_column_double(statement_, index);
    // An INTEGER value is accepted here and widened, so a stored 5 reads as 5.0.
    if (type == SQLITE_INTEGER) return static_cast<double>(sqlite3_column_int64(statement_, index));
    return column_type_error(index);
}

// The type is checked before sqlite3_column_text, so SQLite never converts the value. The view
// points into SQLite's memory and is valid only until the next step, reset or release of this
// statement.
Result<std::string_view> SqliteStatement::column_text_view(int index) const {
    if (sqlite3_column_type(statement_, index) != SQLITE_TEXT) return column_type_error(index);
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
    const int size = sqlite3_column_bytes(statement_, index);
    if (bytes == nullptr) return Error{sqlite3_errmsg(db_)};  // out of memory
    return std::string_view(bytes, static_cast<std::size_t>(size));
}

Result<std::string> SqliteStatement::column_text(int index) const {
    auto view = column_text_view(index);
    if (!view) return std::move(view).take_error();
    return std::string(*view);
}

// A NULL gives an empty optional. Any other type still goes through column_int64's strict check.
Result<std::optional<std::int64_t>> SqliteStatement::column_optional_int64(int index) const {
    if (sqlite3_column_type(statement_, index) == SQLITE_NULL) return std::optional<std::int64_t>{};
    auto value = column_int64(index);
    if (!value) return std::move(value).take_error();
    return std::optional<std::int64_t>{*value};
}

Result<std::optional<double>> SqliteStatement::column_optional_double(int index) const {
    if (sqlite3_column_type(statement_, index) == SQLITE_NULL) return std::optional<double>{};
    auto value = column_double(index);
    if (!value) return std::move(value).take_error();
    return std::optional<double>{*value};
}

Result<std::optional<std::string>> SqliteStatement::column_optional_text(int index) const {
    if (sqlite3_column_type(statement_, index) == SQLITE_NULL) return std::optional<std::string>{};
    auto value = column_text(index);
    if (!value) return std::move(value).take_error();
    return std::optional<std::string>{std::move(*value)};
}

// Rewinds the statement so it can be stepped again. Its bindings are kept.
void SqliteStatement::reset() { sqlite3_reset(statement_); }

}  // namespace sondrel
