// Telling a vessel's row that only the own ship's GPS fixes built from one
// that AIS reports reached.
//
// The own ship's position comes from its GPS under the own MMSI of the
// moment. When that MMSI is corrected or cleared, the row it leaves behind
// is the own ship's former identity, not a vessel beside it: it keeps its
// own mark, so it is never shown as a second vessel, and its samples stay
// the own ship's in the history. A row that AIS reports reached belongs to a
// real vessel, which must show as one once it is no longer the own ship.
//
// The store can tell the two apart by the class: every report the AIS
// decoder makes carries "class_a" or "class_b", own-ship GPS reports carry
// "unknown", and the merge never replaces a known class by "unknown". A row
// whose class is still "unknown" has therefore never had an AIS report.
//
// What it cannot tell is which of a row's values the GPS wrote and which the
// vessel's own AIS: while a vessel of the feed is taken for the own ship,
// both write the one row of that MMSI, and no column records where a value
// came from. So a row that stops being own, on a change or clear of the own
// MMSI or when a real vessel takes over a former identity, loses all of its
// position and motion (lat, lon, cog, sog, heading, position_at), even when
// the last of them was the vessel's own; its next position report places it
// again. It keeps its name, nav status and class, which the GPS does not
// write under an own MMSI, and its last-seen time, which places nothing.
//
// The track samples are left as they are, for the same reason: there is one
// sample table keyed by MMSI and time, and the samples the GPS added under a
// vessel's MMSI cannot be told from the vessel's own. They stay in that
// vessel's track in the history.
#pragma once

#include <string_view>

namespace sondrel {

inline bool built_only_from_own_gps(std::string_view ship_class) { return ship_class == "unknown"; }

}  // namespace sondrel
