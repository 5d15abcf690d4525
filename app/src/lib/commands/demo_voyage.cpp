/*
 * Computes the demo voyages as a straight interpolation between a vessel's end points plus a sine
 * bow in latitude, with each report's course aimed at the next step's point.
 */
#include "lib/commands/demo_voyage.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "assistant/geo/great_circle.hpp"

namespace sondrel {

namespace {

struct Point {
    double lat;
    double lon;
};

Point position_at(const DemoVessel& vessel, double u) {
    // sin(pi*u) is 0 at both ends and 1 at u = 0.5, so the full bend is added only at mid-voyage;
    // for the first vessel, u = 0.5 gives latitude 12.53 + 0.06 = 12.59.
    return Point{vessel.lat0 + (vessel.lat1 - vessel.lat0) * u + vessel.bend * std::sin(std::numbers::pi * u),
                 vessel.lon0 + (vessel.lon1 - vessel.lon0) * u};
}

}  // namespace

TargetReport demo_report(const DemoVessel& vessel, int k, UtcTime start) {
    const double u = static_cast<double>(k) / demo_last_step;
    // At the last step w is clamped to 1, so here and ahead are the same point when the bearing is
    // taken.
    const double w = std::min(static_cast<double>(k + 1) / demo_last_step, 1.0);
    const Point here = position_at(vessel, u);
    const Point ahead = position_at(vessel, w);
    const double course = initial_bearing_deg(here.lat, here.lon, ahead.lat, ahead.lon);

    TargetReport report;
    report.mmsi = vessel.mmsi;
    report.is_own = vessel.own;
    report.name = vessel.name;
    report.ship_class = vessel.ship_class;
    report.nav_status = "UnderWayUsingEngine";
    report.source_device_id = "demo";
    report.lat = here.lat;
    report.lon = here.lon;
    report.cog = course;
    report.heading = course;
    report.sog = vessel.sog;
    report.last_seen_at = start + std::chrono::seconds(60 * k);
    return report;
}

std::string demo_mmsi_list() {
    std::string out;
    for (const DemoVessel& vessel : demo_vessels) {
        if (!out.empty()) out += ',';
        out += std::to_string(vessel.mmsi);
    }
    return out;
}

}  // namespace sondrel
