// One store = one SQLite connection behind one mutex. Every store operation
// takes the lock for its whole run, so readers always see the database
// between two writes and never inside one.
//
// A holder that leaves by an exception may have left the connection in the
// middle of something (a half-read row set, a transaction the guard of which
// is gone). Like a poisoned mutex, the lock then refuses every later holder
// with the store's own "... lock poisoned" text instead of handing out a
// connection whose state nobody knows (core/poisoning_mutex.hpp).
#pragma once

#include "core/poisoning_mutex.hpp"
#include "core/result.hpp"
#include "sqlite/sqlite_db.hpp"

#include <memory>
#include <string>

namespace sondrel {

class LockedDatabase {
public:
    LockedDatabase(SqliteDb db, std::string poisoned_text) : mutex_(std::move(db), std::move(poisoned_text)) {}

    class Guard {
    public:
        SqliteDb& db() const { return *guard_; }
        SqliteDb* operator->() const { return &*guard_; }
        SqliteDb& operator*() const { return *guard_; }

    private:
        friend class LockedDatabase;
        explicit Guard(PoisoningMutex<SqliteDb>::Guard guard) : guard_(std::move(guard)) {}

        PoisoningMutex<SqliteDb>::Guard guard_;
    };

    // Exclusive use of the connection until the guard goes, or the poisoned
    // text when a former holder left by an exception.
    Result<Guard> lock() {
        auto guard = mutex_.lock();
        if (!guard) return std::move(guard).take_error();
        return Guard(std::move(guard).value());
    }

private:
    PoisoningMutex<SqliteDb> mutex_;
};

using SharedDatabase = std::shared_ptr<LockedDatabase>;

inline SharedDatabase share_database(SqliteDb db, std::string poisoned_text) {
    return std::make_shared<LockedDatabase>(std::move(db), std::move(poisoned_text));
}

}  // namespace sondrel
