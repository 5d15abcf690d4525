// A deferred transaction that cannot be left open by accident: unless
// commit() succeeded, the destructor rolls it back, so every early return of
// a failing step (and an exception) leaves the database as it was before
// BEGIN. A failed COMMIT is rolled back too.
#pragma once

#include "core/result.hpp"
#include "sqlite/sqlite_db.hpp"

namespace sondrel {

class SqliteTransaction {
public:
    // "BEGIN DEFERRED".
    static Result<SqliteTransaction> begin(SqliteDb& db);

    SqliteTransaction(SqliteTransaction&& other) noexcept;
    SqliteTransaction& operator=(SqliteTransaction&&) = delete;
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    ~SqliteTransaction();

    // "COMMIT"; on failure the transaction is rolled back and the error text
    // returned.
    Status commit();

    // "ROLLBACK" now (the destructor does it otherwise).
    void rollback();

private:
    explicit SqliteTransaction(SqliteDb* db) : db_(db) {}
    SqliteDb* db_ = nullptr;  // null once committed or rolled back
};

}  // namespace sondrel
