// Deferred transactions that roll back on every path but a good COMMIT.
#include "sqlite/sqlite_transaction.hpp"

#include <utility>

namespace sondrel {

Result<SqliteTransaction> SqliteTransaction::begin(SqliteDb& db) {
    if (auto begun = db.execute_cached("BEGIN DEFERRED"); !begun) return std::move(begun).take_error();
    return SqliteTransaction(&db);
}

SqliteTransaction::SqliteTransaction(SqliteTransaction&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)) {}

SqliteTransaction::~SqliteTransaction() { rollback(); }

Status SqliteTransaction::commit() {
    if (db_ == nullptr) return Error{"the transaction is already finished"};
    if (auto committed = db_->execute_cached("COMMIT"); !committed) {
        rollback();
        return committed;
    }
    db_ = nullptr;
    return {};
}

void SqliteTransaction::rollback() {
    if (db_ == nullptr) return;
    // A failed COMMIT may already have ended the transaction (SQLite rolls
    // back by itself on some errors); ROLLBACK then fails harmlessly.
    (void)db_->execute_cached("ROLLBACK");
    db_ = nullptr;
}

}  // namespace sondrel
