// Three made-up vessels off the central coast, for trying the map and the
// history without a receiver: each sails a gently bent line for six hours,
// one report a minute, the last one at "now". One of them is the own vessel.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

#include "nmea/target_report.hpp"
#include "time/utc_time.hpp"

namespace sondrel {

struct DemoVessel {
    std::uint32_t mmsi;
    const char* name;
    const char* ship_class;
    double lat0, lon0;  // start
    double lat1, lon1;  // end
    double sog;         // knots, every report
    double bend;        // degrees of latitude the path bows north (+) or south (-)
    bool own;
};

inline constexpr std::array<DemoVessel, 3> demo_vessels{{
    {574110001, "Tàu mình", "class_a", 12.2, 109.22, 12.86, 110.08, 9.4, 0.06, true},
    {574220002, "Tàu bạn", "class_a", 12.72, 109.95, 12.08, 109.18, 11.2, -0.04, false},
    {567330003, "Tàu khác", "class_b", 11.92, 109.48, 12.28, 110.22, 7.6, 0.03, false},
}};

inline constexpr std::uint32_t demo_own_mmsi = 574110001;
// Reports 0 to demo_last_step, one minute apart.
inline constexpr int demo_last_step = 360;
inline constexpr std::chrono::seconds demo_span{demo_last_step * 60};

// The report of `vessel` at step k of a voyage that starts at `start`.
TargetReport demo_report(const DemoVessel& vessel, int k, UtcTime start);

// The demo MMSIs in decimal, joined by commas: "574110001,574220002,567330003".
std::string demo_mmsi_list();

}  // namespace sondrel
