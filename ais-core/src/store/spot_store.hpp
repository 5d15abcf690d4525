// The crew's book of fishing spots, kept in fishing.sqlite3.
//
// One connection behind one mutex serves the page's commands and the
// assistant's tools alike. Each operation holds the lock for its whole run:
// a creation from the count to the read-back (so concurrent creations can
// never pass the 2,000-spot limit) and an update from the read to the write
// (so no change in between is lost). Nothing is cached; every call reads the
// database anew.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/result.hpp"
#include "sqlite/store_handle.hpp"
#include "store/spot_input.hpp"
#include "time/utc_time.hpp"

namespace sondrel {

struct FishingSpot {
    std::int64_t id = 0;
    std::string name;
    double lat = 0;
    double lon = 0;
    std::optional<std::string> note;
    std::vector<std::string> species;
    std::optional<double> depth_m;
    std::optional<std::uint8_t> rating;
    std::string source;
    std::string created_at;
    std::string updated_at;
};

// The schema script of fishing.sqlite3; an existing file keeps its rows.
extern const char* const spot_store_schema;

// Shared handle of the book: copies use the same connection and lock.
class SpotStore : public StoreHandle {
public:
    // Opens (creating when missing) the database at `path` the way every
    // store is opened, and runs the schema. `clock` stamps created_at and
    // updated_at (tests fix it).
    static Result<SpotStore> open(const std::string& path, UtcClock clock = system_clock_now);

private:
    using StoreHandle::StoreHandle;
};

// Exclusive use of the connection until the guard goes, or
// "Fishing spot database lock poisoned".
Result<LockedDatabase::Guard> lock_spot_store(const SpotStore& store);

// The spot with this id, or none. The caller holds the lock.
Result<std::optional<FishingSpot>> get_spot(SqliteDb& db, std::int64_t id);

// Every spot, most recently changed first (equal times: higher id first).
Result<std::vector<FishingSpot>> list_spots(const SpotStore& store);

// Cleans and checks the input, stores it and returns the row as read back.
// Storing and reading back are one transaction: on any error nothing is
// stored.
Result<FishingSpot> create_spot(const SpotStore& store, const SpotInput& input);

// Changes the given fields of a stored spot and returns it as changed.
Result<FishingSpot> update_spot(const SpotStore& store, std::int64_t id, const SpotInput& input);

// True when a row was deleted, false when no spot had that id.
Result<bool> delete_spot(const SpotStore& store, std::int64_t id);

}  // namespace sondrel
