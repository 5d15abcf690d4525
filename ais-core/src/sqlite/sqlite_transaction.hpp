// A deferred transaction that cannot be left open by accident: unless
// commit() succeeded, the destructor rolls it back, so every early return of
// a failing step (and an exception) leaves the database as it was before
// BEGIN. A failed COMMIT is rolled back too.
//
// A store write of several statements that belong together (a row and its
// sample, a setting and the marks that follow it, a conversation and its
// messages) runs them through in_one_transaction, so that an error at any
// step leaves the file as it was and a retry finds nothing half done.
// SQLite has no nested BEGIN: a write that runs inside another's transaction
// comes in a form that takes the connection and begins none (the
// *_in_transaction functions of the stores).
#pragma once

#include "core/result.hpp"
#include "sqlite/sqlite_db.hpp"

#include <utility>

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

// Runs steps(db), which answers a Result or a Status, in one transaction:
// committed when the steps succeeded, else rolled back whole and their error
// returned; a failed BEGIN or COMMIT is returned the same way. The caller
// holds the store lock, and the steps hold it no longer than the database
// needs: nothing slow (a request, a wait) runs inside.
template <class Steps>
auto in_one_transaction(SqliteDb& db, Steps&& steps) -> decltype(steps(db)) {
    auto transaction = SqliteTransaction::begin(db);
    if (!transaction) return std::move(transaction).take_error();
    auto result = steps(db);
    if (!result) return result;
    if (auto committed = transaction->commit(); !committed) return std::move(committed).take_error();
    return result;
}

}  // namespace sondrel
