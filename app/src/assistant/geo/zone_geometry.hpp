// Plane geometry of a zone's ring: what the assistant needs to describe a
// fishing zone and to decide where inside it to ask for data.
//
// Zones are at most a few hundred kilometres across, so a flat projection
// around the ring's mean point (kilometres east and north) is good enough
// for area and centre. The area centre of a concave zone (a C-shaped bay)
// can fall outside it; asking the data server about a point on land or in
// the next zone would be wrong, so the centre then moves to the nearest
// point of a fixed grid over the zone that lies inside. Containment uses the
// plain degrees with no tolerance on the boundary: a point on a southern or
// western edge is inside, on a northern or eastern edge outside.
#pragma once

#include <vector>

#include "assistant/geo/lon_lat.hpp"

namespace sondrel {

struct ProjectedPoint {
    double x = 0.0;  // km east of the mean point
    double y = 0.0;  // km north of the mean point
};

struct LocalProjection {
    double mean_lat = 0.0;
    double mean_lon = 0.0;
    std::vector<ProjectedPoint> points;  // in ring order
};

// (west, south, east, north): the extremes of the ring's coordinates.
struct RingBounds {
    double west = 0.0;
    double south = 0.0;
    double east = 0.0;
    double north = 0.0;
};

struct LatLon {
    double lat = 0.0;
    double lon = 0.0;
};

// Each position as km from the ring's mean point. An empty ring gives NaN
// means and no points.
LocalProjection local_projection_km(const Ring& ring);

// Area in km², never negative; 0 for an empty or flat ring.
double polygon_area_km2(const Ring& ring);

// A representative point: the area centre when it is inside the ring, else
// the nearest inside point of a 17 × 17 grid over the ring's box (the first
// of equally near ones, southern rows first, western points first), else the
// area centre anyway.
LatLon zone_interior_centroid(const Ring& ring);

// Even-odd rule with a ray towards increasing longitude.
bool point_in_polygon(const Ring& ring, double lat, double lon);

// Each minimum starts at the largest finite float and each maximum at its
// negative, so an empty ring gives an inverted box.
RingBounds ring_bounds(const Ring& ring);

}  // namespace sondrel
