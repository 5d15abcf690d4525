// Merging one report into the AIS database. A report says only what its
// message carried (a position report has no name, a static report has no
// position), so the vessel's row is a merge: each column takes the report's
// value when it has one and keeps the stored value otherwise. The track gets
// a sample when the vessel has none yet, or when the report lies at least
// 60 whole seconds after the latest sample or at least 1 s before it, and
// never twice for one vessel and time. Row and sample are written in one
// transaction: a report is stored whole or not at all.
#pragma once

#include "core/result.hpp"
#include "nmea/target_report.hpp"
#include "store/ais_store.hpp"

namespace sondrel {

// True when the report added a track sample. When it fails, nothing of the
// report is stored.
Result<bool> upsert_target(const AisStore& store, TargetReport report);

// lat and lon present, finite, |lat| <= 90 and |lon| <= 180.
bool has_valid_position(const TargetReport& report);

}  // namespace sondrel
