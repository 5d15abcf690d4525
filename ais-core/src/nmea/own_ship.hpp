// The own vessel seen through its GPS. Each link worker folds the fixes of
// its link into an OwnShipState and, at most every 2 seconds, turns them into
// a TargetReport that the AIS store merges like any AIS report. Motion values
// (speed, course, heading) arrive in other sentences than the position and
// at other rates, so each keeps the time it was received and only fresh ones
// (within 10 s of the report) go into a report.
//
// A position is never reported as current when it is old: a position that
// arrived just before a link went quiet, and was held back by the 2-second
// rhythm, is dropped rather than stamped with the time of a much later batch.
#pragma once

#include "nmea/sentence_class.hpp"
#include "nmea/target_report.hpp"
#include "time/utc_time.hpp"

#include <cstdint>
#include <optional>

namespace sondrel {

struct TimedValue {
    double value = 0;
    UtcTime received_at{};
};

struct OwnShipState {
    std::optional<GpsPosition> position;  // the last position received
    UtcTime position_at{};                // when it was received
    std::optional<TimedValue> sog;
    std::optional<TimedValue> cog;
    std::optional<TimedValue> heading;
    std::optional<UtcTime> last_report_at;
    bool pending = false;  // a position that has not gone into a report yet
};

// The name an own-ship report carries while no own MMSI is known.
inline constexpr const char* own_ship_gps_name = "Tàu mình (GPS)";

// A report is due at most this often per link.
inline constexpr std::chrono::seconds own_ship_report_interval{2};

// Motion values, and a pending position, older than this stay out of a report.
inline constexpr std::chrono::milliseconds own_ship_fresh_window{10'000};

// Records the fix and returns the own-ship report when one is due.
// `own_mmsi` (the store's setting) and `vdo_mmsi` (learned from VDO
// sentences) mean "none" when they do not fit in 32 bits.
std::optional<TargetReport> apply_gps_fix(OwnShipState& state, const GpsFix& fix, UtcTime batch_time,
                                          std::uint64_t own_mmsi, std::uint64_t vdo_mmsi);

}  // namespace sondrel
