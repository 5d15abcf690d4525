// Merging one report into the AIS database. A report says only what its
// message carried (a position report has no name, a static report has no
// position), so the vessel's row is a merge: each column takes the report's
// value when it has one and keeps the stored value otherwise. The track gets
// a sample when the vessel has none yet, or when the report lies at least
// 60 whole seconds after the latest sample or at least 1 s before it, and
// never twice for one vessel and time. Row and sample are written in one
// transaction: a report is stored whole or not at all.
//
// The own MMSI is decided here, under the store lock, from the setting: a
// link's copy of it can lag behind a change, so an own-ship GPS report is
// checked against the setting before anything of it is written. A vessel
// once marked own stays marked, except the own ship's former identity that
// only its GPS fixes built: a report of that MMSI not flagged own comes from
// a real vessel and unmarks it, and takes off the row the position and
// motion the GPS left there (own_gps_row.hpp).
#pragma once

#include "core/result.hpp"
#include "nmea/target_report.hpp"
#include "store/ais_store.hpp"

namespace sondrel {

// True when the report added a track sample. When it fails, nothing of the
// report is stored. An own-ship GPS report built under another MMSI than the
// own-MMSI setting holds at the time of the upsert is not stored (false).
Result<bool> upsert_target(const AisStore& store, TargetReport report);

// The same inside a transaction that the caller holds open with the store
// lock, for a write that stores many reports as one step. The own MMSI is
// read in that transaction, so a setting written earlier in it counts. On
// failure the caller must roll back: the report may be half written.
Result<bool> upsert_target_in_transaction(SqliteDb& db, TargetReport report);

// lat and lon present, finite, |lat| <= 90 and |lon| <= 180.
bool has_valid_position(const TargetReport& report);

}  // namespace sondrel
