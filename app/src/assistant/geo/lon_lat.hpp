// Positions as the page, the servers and the zone geometry hand them around:
// WGS 84 degrees, longitude first (the GeoJSON order), in 64-bit floats.
#pragma once

#include <vector>

namespace sondrel {

struct LonLat {
    double lon = 0.0;
    double lat = 0.0;

    friend bool operator==(const LonLat&, const LonLat&) = default;
};

// The outline of a polygon. Rings are open: the edge from the last position
// back to the first is implied, never written.
using Ring = std::vector<LonLat>;

}  // namespace sondrel
