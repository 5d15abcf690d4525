// The one shape of a store's handle: its file's path, one connection behind
// one mutex (store_lock.hpp) with the store's own "... lock poisoned" text,
// and the clock that stamps the store's times. Copies share the connection
// and the lock, so every thread that holds a copy goes through the same
// mutex. Each store derives its own type from it, which keeps the stores
// apart where they are looked up by type.
#pragma once

#include <string>
#include <utility>

#include "core/result.hpp"
#include "sqlite/sqlite_db.hpp"
#include "sqlite/store_lock.hpp"
#include "time/utc_time.hpp"

namespace sondrel {

class StoreHandle {
public:
    // No store: a placeholder that must be replaced before any use.
    StoreHandle() = default;
    StoreHandle(std::string path, SqliteDb db, std::string poisoned_text, UtcClock clock = system_clock_now)
        : path_(std::move(path)),
          database_(share_database(std::move(db), std::move(poisoned_text))),
          clock_(std::move(clock)) {}

    const std::string& path() const { return path_; }
    LockedDatabase& database() const { return *database_; }
    // Exclusive use of the connection until the guard goes, or the store's
    // poisoned text.
    Result<LockedDatabase::Guard> lock() const { return database_->lock(); }
    const UtcClock& clock() const { return clock_; }

private:
    std::string path_;
    SharedDatabase database_;
    UtcClock clock_;
};

}  // namespace sondrel
