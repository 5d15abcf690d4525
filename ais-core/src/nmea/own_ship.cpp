// Own-ship reports from GPS fixes: the 2-second rhythm and the freshness
// rules for position and motion values.
#include "nmea/own_ship.hpp"

#include <limits>

namespace sondrel {
namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Within the fresh window of the batch time, either direction, the
// difference taken in whole milliseconds.
bool is_fresh(UtcTime received_at, UtcTime batch_time) {
    const auto difference = duration_cast<milliseconds>(batch_time - received_at);
    return difference <= own_ship_fresh_window && difference >= -own_ship_fresh_window;
}

std::optional<double> fresh_value(const std::optional<TimedValue>& value, UtcTime batch_time) {
    if (value && is_fresh(value->received_at, batch_time)) return value->value;
    return std::nullopt;
}

std::optional<std::uint32_t> as_mmsi(std::uint64_t value) {
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<TargetReport> apply_gps_fix(OwnShipState& state, const GpsFix& fix, UtcTime batch_time,
                                          std::uint64_t own_mmsi, std::uint64_t vdo_mmsi) {
    if (fix.sog) state.sog = TimedValue{*fix.sog, batch_time};
    if (fix.cog) state.cog = TimedValue{*fix.cog, batch_time};
    if (fix.heading) state.heading = TimedValue{*fix.heading, batch_time};
    if (fix.position) {
        state.position = fix.position;
        state.position_at = batch_time;
        state.pending = true;
    }
    if (!state.pending || !state.position) return std::nullopt;

    // A position held back by the rhythm and then left alone (the link went
    // quiet) must not come back later as the vessel's current position.
    if (!is_fresh(state.position_at, batch_time)) {
        state.pending = false;
        state.position.reset();
        return std::nullopt;
    }

    if (state.last_report_at) {
        const auto since_last = batch_time - *state.last_report_at;
        const bool clock_went_back = since_last < UtcTime::duration::zero();
        if (since_last < own_ship_report_interval && !clock_went_back) return std::nullopt;
    }

    state.pending = false;
    state.last_report_at = batch_time;

    TargetReport report;
    report.lat = state.position->lat;
    report.lon = state.position->lon;
    report.cog = fresh_value(state.cog, batch_time);
    report.sog = fresh_value(state.sog, batch_time);
    report.heading = fresh_value(state.heading, batch_time);
    report.ship_class = "unknown";
    const auto own = as_mmsi(own_mmsi);
    const auto vdo = as_mmsi(vdo_mmsi);
    report.mmsi = own ? *own : (vdo ? *vdo : 0);
    if (!own && !vdo) report.name = own_ship_gps_name;
    report.is_own = true;
    report.from_own_gps = true;
    report.mmsi_from_setting = own.has_value();
    report.last_seen_at = batch_time;
    return report;
}

}  // namespace sondrel
