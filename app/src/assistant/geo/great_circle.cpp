/*
 * Works out the great-circle distance and the initial bearing between two positions given in
 * degrees, turning each angle into radians through the geo unit constants. The two functions share
 * no state and can be called in any order.
 */
#include "assistant/geo/great_circle.hpp"

#include <algorithm>
#include <cmath>

#include "assistant/geo/geo_units.hpp"

namespace sondrel {

double haversine_nm(double lat1, double lon1, double lat2, double lon2) {
    const double half_dlat = std::sin((lat2 - lat1) * geo::kDegToRad * 0.5);
    const double half_dlon = std::sin((lon2 - lon1) * geo::kDegToRad * 0.5);
    // h is the haversine of the central angle, sin²(Δlat/2) + cos lat1 · cos lat2 · sin²(Δlon/2);
    // the distance is 2·asin(√h) times the radius, both folded into kHaversineNmFactor.
    const double h = half_dlat * half_dlat + std::cos(lat1 * geo::kDegToRad) *
                                                 std::cos(lat2 * geo::kDegToRad) * half_dlon *
                                                 half_dlon;
    // std::clamp keeps NaN (from a NaN coordinate) as NaN.
    return std::asin(std::sqrt(std::clamp(h, 0.0, 1.0))) * geo::kHaversineNmFactor;
}

double initial_bearing_deg(double lat1, double lon1, double lat2, double lon2) {
    const double phi1 = lat1 * geo::kDegToRad;
    const double phi2 = lat2 * geo::kDegToRad;
    const double delta = (lon2 - lon1) * geo::kDegToRad;
    const double y = std::sin(delta) * std::cos(phi2);
    const double x = std::cos(phi1) * std::sin(phi2) - std::sin(phi1) * std::cos(phi2) * std::cos(delta);
    // atan2 gives the angle in [-180, 180]; adding 360 and taking the remainder maps it to [0,
    // 360), so -90 becomes 270 and 45 stays 45.
    return std::fmod(std::atan2(y, x) * geo::kRadToDeg + 360.0, 360.0);
}

}  // namespace sondrel
