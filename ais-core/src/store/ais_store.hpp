// The AIS database, ais.sqlite3: one row per vessel with its latest known
// state (ais_targets), a thinned track of its positions (ais_track_samples,
// at most about one sample per vessel per minute of report time), and the
// own vessel's MMSI setting (app_settings). Every report from a live link or
// from pasted text ends here through upsert_target (ais_upsert.hpp); the
// readers are in ais_queries.hpp.
//
// The store is one connection behind one mutex, shared by every copy of the
// AisStore handle: link threads, command threads, the supervisor and the
// assistant all go through the same lock, so each operation sees the
// database between two reports, never inside one.
#pragma once

#include "core/result.hpp"
#include "sqlite/sqlite_db.hpp"
#include "sqlite/store_handle.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sondrel {

// Shared handle of the AIS database; its path is reported as dbPath.
class AisStore : public StoreHandle {
public:
    using StoreHandle::StoreHandle;
};

inline constexpr const char* ais_lock_poisoned_text = "AIS database lock poisoned";

// The schema script, run at every start; every statement is IF NOT EXISTS so
// an existing file keeps its rows and columns.
extern const std::string_view ais_schema_script;

// Wraps an opened connection (schema already run) as the store.
AisStore make_ais_store(std::string path, SqliteDb db);

// Opens ais.sqlite3 at `path` the way the setup hook does: parent folder,
// read-write/create, WAL (failure ignored), busy time-out 3,000 ms, schema
// script, and the AIS store's durability setting.
Result<AisStore> open_ais_store(const std::string& path);

// Exclusive use of the connection until the guard goes, or
// "AIS database lock poisoned".
Result<LockedDatabase::Guard> lock_ais_store(const AisStore& store);

// The own-MMSI setting ("own_mmsi" in app_settings) as stored: none when
// absent, the number when it is unsigned 32-bit decimal text (one optional
// '+', digits only), or "own MMSI setting is not a number: {value}". The
// caller holds the lock.
Result<std::optional<std::uint32_t>> read_own_mmsi(SqliteDb& db);

// The same row told apart in three: absent (both empty), a number, or a
// stored value that is not one (`unreadable` holds the error text that
// read_own_mmsi gives for it). Fails only on a database error.
struct OwnMmsiSetting {
    std::optional<std::uint32_t> mmsi;
    std::optional<std::string> unreadable;
};
Result<OwnMmsiSetting> read_own_mmsi_setting(SqliteDb& db);

}  // namespace sondrel
