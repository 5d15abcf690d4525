// One observation of one vessel. The AIS decoder builds it from a radio
// message, the own-ship path builds it from GPS fixes, and the AIS store
// merges it into its target table. An absent optional field means "this
// observation says nothing about it": the store keeps what it had.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "time/utc_time.hpp"

namespace sondrel {

struct TargetReport {
    std::optional<double> lat;      // degrees, north positive
    std::optional<double> lon;      // degrees, east positive
    std::optional<double> cog;      // course over ground, degrees
    std::optional<double> sog;      // speed over ground, knots
    std::optional<double> heading;  // true heading, degrees
    std::string ship_class;         // "class_a", "class_b" or "unknown"
    std::optional<std::string> name;
    std::optional<std::string> nav_status;
    // The id of the link that received the report; filled in when a link
    // hands the report to the store, absent for pasted text.
    std::optional<std::string> source_device_id;
    UtcTime last_seen_at{};
    // 0 for an own-ship report while the own MMSI is not known.
    std::uint32_t mmsi = 0;
    bool is_own = false;
    // Built by the own-ship path from GPS fixes: its MMSI is the own MMSI
    // the link knew when it built the report, which may have changed since.
    bool from_own_gps = false;
    // ... and that MMSI was the link's copy of the own-MMSI setting (not one
    // learned from a VDO sentence, nor 0): a report built so is out of date
    // once the setting has been cleared.
    bool mmsi_from_setting = false;

    bool operator==(const TargetReport&) const = default;
};

}  // namespace sondrel
