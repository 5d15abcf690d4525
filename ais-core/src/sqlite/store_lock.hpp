// One store = one SQLite connection behind one mutex. Every store operation
// takes the lock for its whole run, so readers always see the database
// between two writes and never inside one.
//
// A holder that leaves by an exception may have left the connection in the
// middle of something (a half-read row set, a transaction the guard of which
// is gone). Like a poisoned mutex, the lock then refuses every later holder
// with the store's own "... lock poisoned" text instead of handing out a
// connection whose state nobody knows.
#pragma once

#include "core/result.hpp"
#include "sqlite/sqlite_db.hpp"

#include <exception>
#include <memory>
#include <mutex>
#include <string>

namespace sondrel {

class LockedDatabase {
public:
    LockedDatabase(SqliteDb db, std::string poisoned_text)
        : db_(std::move(db)), poisoned_text_(std::move(poisoned_text)) {}

    class Guard {
    public:
        Guard(Guard&& other) noexcept = default;
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() {
            if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) {
                owner_->poisoned_ = true;
            }
        }

        SqliteDb& db() const { return owner_->db_; }
        SqliteDb* operator->() const { return &owner_->db_; }
        SqliteDb& operator*() const { return owner_->db_; }

    private:
        friend class LockedDatabase;
        Guard(LockedDatabase* owner, std::unique_lock<std::mutex> lock)
            : owner_(owner), lock_(std::move(lock)), exceptions_at_entry_(std::uncaught_exceptions()) {}

        LockedDatabase* owner_;
        std::unique_lock<std::mutex> lock_;
        int exceptions_at_entry_;
    };

    // Exclusive use of the connection until the guard goes, or the poisoned
    // text when a former holder left by an exception.
    Result<Guard> lock() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (poisoned_) return Error{poisoned_text_};
        return Guard(this, std::move(lock));
    }

    bool poisoned() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return poisoned_;
    }

private:
    mutable std::mutex mutex_;
    SqliteDb db_;
    std::string poisoned_text_;
    bool poisoned_ = false;  // guarded by mutex_
};

using SharedDatabase = std::shared_ptr<LockedDatabase>;

inline SharedDatabase share_database(SqliteDb db, std::string poisoned_text) {
    return std::make_shared<LockedDatabase>(std::move(db), std::move(poisoned_text));
}

}  // namespace sondrel
