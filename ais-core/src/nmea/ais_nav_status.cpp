/*
 * Maps the four-bit navigation status of a class A position report to its stored name by indexing
 * a fixed table, where each entry's position is its status value; status 15 and anything larger
 * yields none.
 */
#include "nmea/ais_nav_status.hpp"

#include <array>

namespace sondrel {

std::optional<std::string_view> ais_nav_status_name(std::uint32_t status) {
    static constexpr std::array<std::string_view, 15> names = {
        "UnderWayUsingEngine",        // 0
        "AtAnchor",                   // 1
        "NotUnderCommand",            // 2
        "RestrictedManouverability",  // 3
        "ConstrainedByDraught",       // 4
        "Moored",                     // 5
        "Aground",                    // 6
        "EngagedInFishing",           // 7
        "UnderWaySailing",            // 8
        "ReservedForHSC",             // 9
        "ReservedForWIG",             // 10
        "Reserved01",                 // 11
        "Reserved02",                 // 12
        "Reserved03",                 // 13
        "AisSartIsActive",            // 14
    };
    // Status 15 and any wider value fall past the table's 15 entries; being unsigned, no value can
    // be negative.
    if (status >= names.size()) return std::nullopt;
    return names[status];
}

}  // namespace sondrel
