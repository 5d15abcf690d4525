/*
 * Measures a zone's ring on a flat plane of kilometres around its mean position, then sums the
 * edge cross products (the shoelace form) to get the area and the area centre.
 * zone_interior_centroid chains these steps: it projects, walks the edges, and checks the centre
 * with point_in_polygon. When that check fails, it searches a grid over ring_bounds and ranks the
 * inside points by haversine_nm distance to the centre. No state is kept between calls, and each
 * call projects the ring again.
 */
#include "assistant/geo/zone_geometry.hpp"

#include <cmath>
#include <cstddef>
#include <limits>

#include "assistant/geo/geo_units.hpp"
#include "assistant/geo/great_circle.hpp"

namespace sondrel {
namespace {

// When the summed cross products are this small, the ring is treated as flat and the centre
// division is skipped.
constexpr double kDegenerateArea = 1e-9;  // km², as the sum of cross products
constexpr int kGridSteps = 16;            // 17 × 17 points, both box edges included
// Equals 1 / kGridSteps, so the two must change together; 16 × 0.0625 is exactly 1, which puts the
// last row and column on the north and east edges.
constexpr double kGridStep = 0.0625;      // 1/16 of the box span

// A degree of longitude shrinks with the cosine of latitude; at 60° it is half its length at the
// equator.
double km_per_deg_lon(double mean_lat) {
    return std::cos(mean_lat * geo::kDegToRad) * geo::kKmPerDegLonAtEquator;
}

// Sums over the edges (p0, p1), ..., (p(n-1), p0) of the projected ring.
struct EdgeWalk {
    double a = 0.0;   // Σ c
    double sx = 0.0;  // Σ (x_i + x_(i+1)) × c
    double sy = 0.0;  // Σ (y_i + y_(i+1)) × c
};

// The wrapped index closes the open ring. The sum a is twice the signed area, positive when the
// points run counter-clockwise with x east and y north. An empty list gives all zeros.
EdgeWalk walk_edges(const std::vector<ProjectedPoint>& points) {
    EdgeWalk walk;
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const ProjectedPoint& p = points[i];
        const ProjectedPoint& q = points[i + 1 == n ? 0 : i + 1];
        const double c = p.x * q.y - q.x * p.y;
        walk.a += c;
        walk.sx += (p.x + q.x) * c;
        walk.sy += (p.y + q.y) * c;
    }
    return walk;
}

}  // namespace

LocalProjection local_projection_km(const Ring& ring) {
    LocalProjection projection;
    double sum_lat = 0.0;
    double sum_lon = 0.0;
    for (const LonLat& p : ring) {
        sum_lat += p.lat;
        sum_lon += p.lon;
    }
    const auto n = static_cast<double>(ring.size());
    projection.mean_lat = sum_lat / n;  // 0/0: NaN for an empty ring
    projection.mean_lon = sum_lon / n;
    // One scale at the mean latitude serves every point of the ring.
    const double k = km_per_deg_lon(projection.mean_lat);
    projection.points.reserve(ring.size());
    for (const LonLat& p : ring) {
        projection.points.push_back({(p.lon - projection.mean_lon) * k,
                                     (p.lat - projection.mean_lat) * geo::kKmPerDegLat});
    }
    return projection;
}

double polygon_area_km2(const Ring& ring) {
    if (ring.empty()) return 0.0;
    // Halved because a is twice the area; abs drops the orientation. A counter-clockwise 1 km
    // square gives a = 2, so its area is 1.
    return std::abs(walk_edges(local_projection_km(ring).points).a * 0.5);
}

LatLon zone_interior_centroid(const Ring& ring) {
    const LocalProjection projection = local_projection_km(ring);
    const EdgeWalk walk = walk_edges(projection.points);
    LatLon centre{projection.mean_lat, projection.mean_lon};
    if (!(std::abs(walk.a) < kDegenerateArea)) {
        // The shoelace centroid is Σ(y_i + y_(i+1))c / (6 · area), and with area = a/2 that is sy
        // / (3a). It is then turned back into degrees by the same scales the projection used.
        centre.lat = projection.mean_lat + walk.sy / (3.0 * walk.a) / geo::kKmPerDegLat;
        centre.lon = projection.mean_lon + walk.sx / (3.0 * walk.a) / km_per_deg_lon(projection.mean_lat);
    }
    if (point_in_polygon(ring, centre.lat, centre.lon)) return centre;

    // Searches 17 rows from south to north and 17 columns from west to east. The strict < keeps
    // the first of equally near points. If no grid point is inside, best stays the area centre.
    const RingBounds box = ring_bounds(ring);
    bool found = false;
    LatLon best = centre;
    double best_distance = 0.0;
    for (int o = 0; o <= kGridSteps; ++o) {
        const double t = box.south + (box.north - box.south) * o * kGridStep;
        for (int j = 0; j <= kGridSteps; ++j) {
            const double w = box.west + (box.east - box.west) * j * kGridStep;
            if (!point_in_polygon(ring, t, w)) continue;
            const double distance = haversine_nm(centre.lat, centre.lon, t, w);
            if (!found || distance < best_distance) {
                found = true;
                best = {t, w};
                best_distance = distance;
            }
        }
    }
    return best;
}

bool point_in_polygon(const Ring& ring, double lat, double lon) {
    bool inside = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const LonLat& a = ring[i];
        const LonLat& b = ring[i + 1 == n ? 0 : i + 1];
        // Only edges that straddle the point's latitude count. A horizontal edge never passes, so
        // the division below never has b.lat equal to a.lat. This half-open test puts southern
        // edges inside and northern ones outside.
        if ((a.lat > lat) != (b.lat > lat)) {
            // xc is the longitude where the edge crosses the point's latitude; the eastward ray
            // meets the edge when lon < xc.
            const double xc = a.lon + (lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat);
            if (lon < xc) inside = !inside;
        }
    }
    return inside;
}

RingBounds ring_bounds(const Ring& ring) {
    constexpr double kMax = std::numeric_limits<double>::max();
    RingBounds box{kMax, kMax, -kMax, -kMax};
    for (const LonLat& p : ring) {
        if (p.lon < box.west) box.west = p.lon;
        if (p.lat < box.south) box.south = p.lat;
        if (p.lon > box.east) box.east = p.lon;
        if (p.lat > box.north) box.north = p.lat;
    }
    return box;
}

}  // namespace sondrel
