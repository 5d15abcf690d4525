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
#pragma once

#include <string_view>

namespace sondrel {

inline bool built_only_from_own_gps(std::string_view ship_class) { return ship_class == "unknown"; }

}  // namespace sondrel
